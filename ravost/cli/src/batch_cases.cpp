#include "ravost/cli/batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <simdjson.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/output_file.h"
#include "ravost/cli/calc.h"
#include "ravost/cli/spread.h"
#include "ravost/matter/units.h"
#include "ravost/output/json.h"
#include "ravost/output/tab_format.h"
#include "ravost/output/writer.h"

namespace ravost::cli {

namespace {

namespace dom = simdjson::dom;
using namespace std::string_view_literals;

// A case that cannot be computed: the message goes into the error record.
struct CaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr std::size_t kCacheLimit = 4096;  // entries per cache and thread before it is cleared

// Values of one thread, found again by their text.
template <class T>
class Cache {
 public:
  template <class Make>
  T& Get(std::string_view key, Make make) {
    // A batch's cases mostly ask for what the case before asked for: found without hashing.
    if (last_ && key.size() == lastKey_.size() &&
        (key.empty() || std::memcmp(key.data(), lastKey_.data(), key.size()) == 0))
      return *last_;
    auto it = map_.find(key);
    if (it == map_.end()) {
      T value = make();  // may throw: the cache is as it was
      if (map_.size() >= kCacheLimit) map_.clear();
      it = map_.emplace(std::string(key), std::move(value)).first;
    }
    last_ = &it->second;
    lastKey_ = key;
    return *last_;
  }

 private:
  // Looked up by the text itself, without making a string of it.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, T, Hash, std::equal_to<>> map_;
  T* last_ = nullptr;  // the value found last (elements stay where they are until a clear)
  std::string lastKey_;
};

std::string_view Text(dom::element v, std::string_view field) {
  std::string_view s;
  if (v.get_string().get(s) != simdjson::SUCCESS)
    throw CaseError("\"" + std::string(field) + "\" is not a text");
  return s;
}

// An energy: a text with its unit, or a number of MeV (total).
matter::Energy EnergyValue(dom::element v, std::string_view field) {
  if (v.is_number()) {
    double d = 0;
    if (v.get_double().get(d) != simdjson::SUCCESS) throw CaseError("\"" + std::string(field) + "\" is not a number");
    return {d, false};
  }
  if (!v.is_string())
    throw CaseError("\"" + std::string(field) + "\" is neither an energy text (\"10MeV/u\") nor a number of MeV");
  try {
    return matter::ParseEnergy(Text(v, field));
  } catch (const Error& e) {
    throw CaseError("\"" + std::string(field) + "\": " + e.what());
  }
}

double NumberValue(dom::element v, std::string_view field) {
  double d = 0;
  if (v.get_double().get(d) != simdjson::SUCCESS) throw CaseError("\"" + std::string(field) + "\" is not a number");
  return d;
}

// Omega: a number of eV, or an energy text with its unit ("0.25keV").
double OmegaValue(dom::element v) {
  if (v.is_number()) return NumberValue(v, "omega");
  try {
    return ParseOmegaEv(Text(v, "omega"));
  } catch (const Error& e) {
    throw CaseError("\"omega\" \"" + std::string(Text(v, "omega")) + "\": " + e.what());
  }
}

// The fields of a case, as read.
struct Case {
  std::string_view command;
  std::string_view ion;
  std::string_view material;
  std::string_view grid;
  std::string_view unit;
  std::string_view text;
  std::string_view label;
  std::vector<matter::Energy> energies;
  std::vector<std::string_view> layers;
  std::optional<matter::Energy> residual, loss;
  std::optional<double> omega;
  std::string_view model;
  std::int64_t in = 1;
  bool total = false;
  // The spread of a stack (false: the mean values alone): charge state, straggling
  // theory, the incident beam's spreads.
  bool spread = true;
  bool spreadAsked = false;  // any of the spread's own fields given
  std::optional<std::int64_t> charge;
  std::string_view straggling;
  std::optional<matter::Energy> sigmaEnergy;
  double sigmaThetaMrad = 0;
  std::string id;  // the raw JSON of "id", echoed back

  // Empty again, keeping the room of its lists for the next line.
  void Clear() {
    auto energiesRoom = std::move(energies);
    auto layersRoom = std::move(layers);
    auto idRoom = std::move(id);
    *this = Case{};
    energiesRoom.clear();
    layersRoom.clear();
    idRoom.clear();
    energies = std::move(energiesRoom);
    layers = std::move(layersRoom);
    id = std::move(idRoom);
  }
};

// {"line":N
void AppendLine(std::string& out, std::uint64_t number) {
  char text[32] = "{\"line\":";
  constexpr std::size_t kKey = sizeof "{\"line\":" - 1;
  out.append(text, static_cast<std::size_t>(std::to_chars(text + kKey, text + sizeof text, number).ptr - text));
}

class CaseHandler {
 public:
  bool operator()(std::string_view line, std::uint64_t number, std::string& out) {
    const std::size_t start = out.size();
    AppendLine(out, number);
    Case& c = case_;
    c.Clear();
    try {
      if (!QuickRead(line, c)) {
        c.Clear();
        Read(line, c);
      }
      if (!c.id.empty()) {
        out += ",\"id\":";
        out += c.id;
      }
      Compute(c, out);
      return true;
    } catch (const std::exception& e) {
      // Whatever was written for this case gives way to the error record.
      out.resize(start);
      AppendLine(out, number);
      if (!c.id.empty()) {
        out += ",\"id\":";
        out += c.id;
      }
      out += ",\"ok\":false,\"error\":";
      output::AppendJsonString(out, e.what());
      out += '}';
      return false;
    }
  }

 private:
  // The common case, read without building the whole line's tape: an object of texts,
  // true/false and lists of texts in the fields a stack or a range case has. Anything else,
  // and every fault (of the JSON or of a value), is left to Read (false), which gives the
  // answer it always gives.
  bool QuickRead(std::string_view line, Case& c) noexcept {
    try {
      namespace od = simdjson::ondemand;
      const simdjson::padded_string_view text(line.data(), line.size(), line.size() + batch::kLinePadding);
      od::document doc;
      if (quickParser_.iterate(text).get(doc) != simdjson::SUCCESS) return false;
      od::object object;
      if (doc.get_object().get(object) != simdjson::SUCCESS) return false;
      for (auto result : object) {
        od::field field;
        std::string_view key;
        if (std::move(result).get(field) != simdjson::SUCCESS || field.unescaped_key().get(key) != simdjson::SUCCESS)
          return false;
        od::value v = field.value();
        std::string_view* textField = Is(key, "command")    ? &c.command
                                      : Is(key, "ion")      ? &c.ion
                                      : Is(key, "material") ? &c.material
                                      : Is(key, "model")    ? &c.model
                                                            : nullptr;
        if (textField) {
          if (v.get_string().get(*textField) != simdjson::SUCCESS) return false;
        } else if (Is(key, "energy")) {
          std::string_view e;
          if (v.get_string().get(e) != simdjson::SUCCESS) return false;
          c.energies.push_back(matter::ParseEnergy(e));
        } else if (Is(key, "layers")) {
          od::array a;
          if (v.get_array().get(a) != simdjson::SUCCESS) return false;
          for (auto element : a) {
            std::string_view layer;
            if (element.get_string().get(layer) != simdjson::SUCCESS) return false;
            c.layers.push_back(layer);
          }
        } else if (Is(key, "spread")) {
          if (v.get_bool().get(c.spread) != simdjson::SUCCESS) return false;
        } else {
          return false;
        }
      }
      // Nothing after the object.
      return doc.is_alive() && doc.current_location().error() == simdjson::OUT_OF_BOUNDS && !c.command.empty();
    } catch (...) {
      return false;
    }
  }

  void Read(std::string_view line, Case& c) {
    if (line.find_first_not_of(" \t") == std::string_view::npos) throw CaseError("empty line");
    // Parsed where it lies: the runner leaves room for simdjson's reading ahead after it.
    static_assert(batch::kLinePadding >= simdjson::SIMDJSON_PADDING);
    dom::element doc;
    if (const auto err = parser_.parse(line.data(), line.size(), false).get(doc); err != simdjson::SUCCESS)
      throw CaseError(std::string("not JSON: ") + simdjson::error_message(err));
    dom::object object;
    if (doc.get_object().get(object) != simdjson::SUCCESS) throw CaseError("not a JSON object");
    for (const dom::key_value_pair field : object) ReadField(field.key, field.value, c);
    if (c.command.empty())
      throw CaseError("no \"command\" (range, stopping, table, stack, thickness, incident, punch, materials)");
  }

  // `key` is `name`: the length first, then the bytes (a compare the compiler writes inline).
  template <std::size_t N>
  static bool Is(std::string_view key, const char (&name)[N]) {
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
  }

  void ReadField(std::string_view key, dom::element v, Case& c) {
    // The fields of a stack case first: a large batch is mostly those.
    if (Is(key, "command")) c.command = Text(v, key);
    else if (Is(key, "ion")) c.ion = Text(v, key);
    else if (Is(key, "energy")) c.energies.push_back(EnergyValue(v, key));
    else if (Is(key, "layers")) {
      dom::array a;
      if (v.get_array().get(a) != simdjson::SUCCESS) throw CaseError("\"layers\" is not an array of texts");
      for (dom::element e : a) c.layers.push_back(Text(e, "layers"));
    } else if (Is(key, "spread")) {
      if (v.get_bool().get(c.spread) != simdjson::SUCCESS) throw CaseError("\"spread\" is not true or false");
    } else if (Is(key, "material")) c.material = Text(v, key);
    else if (Is(key, "grid")) c.grid = Text(v, key);
    else if (Is(key, "unit")) c.unit = Text(v, key);
    else if (Is(key, "text")) c.text = Text(v, key);
    else if (Is(key, "label")) c.label = Text(v, key);
    else if (Is(key, "model")) c.model = Text(v, key);
    else if (Is(key, "energies")) {
      dom::array a;
      if (v.get_array().get(a) != simdjson::SUCCESS) throw CaseError("\"energies\" is not an array");
      for (dom::element e : a) c.energies.push_back(EnergyValue(e, "energies"));
    } else if (Is(key, "residual")) c.residual = EnergyValue(v, key);
    else if (Is(key, "loss")) c.loss = EnergyValue(v, key);
    else if (Is(key, "omega")) c.omega = OmegaValue(v);
    else if (Is(key, "in")) {
      if (v.get_int64().get(c.in) != simdjson::SUCCESS) throw CaseError("\"in\" is not a whole number");
    } else if (Is(key, "charge")) {
      std::int64_t q = 0;
      if (v.get_int64().get(q) != simdjson::SUCCESS) throw CaseError("\"charge\" is not a whole number");
      c.charge = q;
      c.spreadAsked = true;
    } else if (Is(key, "straggling")) {
      c.straggling = Text(v, key);
      c.spreadAsked = true;
    } else if (Is(key, "sigma_e")) {
      c.sigmaEnergy = EnergyValue(v, key);
      c.spreadAsked = true;
    } else if (Is(key, "sigma_theta")) {
      c.sigmaThetaMrad = NumberValue(v, key);
      c.spreadAsked = true;
    } else if (Is(key, "total")) {
      if (v.get_bool().get(c.total) != simdjson::SUCCESS) throw CaseError("\"total\" is not true or false");
    } else if (Is(key, "id")) {
      c.id = simdjson::minify(v);
    } else {
      throw CaseError("unknown field \"" + std::string(key) + "\"");
    }
  }

  const physics::Ion& IonOf(const Case& c) {
    if (c.ion.empty()) throw CaseError("no \"ion\"");
    return ions_.Get(c.ion, [&] { return physics::Ion::Parse(c.ion); });
  }

  const GivenMaterial& MaterialOf(const Case& c) {
    if (c.material.empty()) throw CaseError("no \"material\"");
    return materials_.Get(c.material, [&] { return MakeGivenMaterial(c.material); });
  }

  std::vector<GivenLayer> LayersOf(const Case& c) {
    if (c.layers.empty()) throw CaseError("no \"layers\"");
    std::vector<GivenLayer> layers;
    layers.reserve(c.layers.size());
    for (std::string_view t : c.layers) layers.push_back(layers_.Get(t, [&] { return MakeGivenLayer(t); }));
    return layers;
  }

  // A stack prepared for the ion, conditions and spread options, and its mean rows' writer.
  struct PreparedCase {
    physics::BeamStack beam;
    StackRowsJson rows;
  };

  // What the stack found last was prepared for, as the case gave it.
  struct LastStack {
    PreparedCase* prepared = nullptr;
    std::string ion, model;
    double omega = 0;
    physics::StragglingTheory theory{};
    int charge = 0;
    std::vector<std::string> layers;

    static bool Equal(std::string_view a, std::string_view b) {
      // An empty text may have no data at all (a field the case left out).
      return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
    }
    bool Same(const Case& c, double o, physics::StragglingTheory t, int q) const {
      if (!prepared || !Equal(c.ion, ion) || !Equal(c.model, model) || std::memcmp(&o, &omega, sizeof o) != 0 ||
          t != theory || q != charge || c.layers.size() != layers.size())
        return false;
      for (std::size_t i = 0; i < layers.size(); ++i)
        if (!Equal(c.layers[i], layers[i])) return false;
      return true;
    }
    void Set(PreparedCase& p, const Case& c, double o, physics::StragglingTheory t, int q) {
      prepared = &p;
      ion = c.ion;
      model = c.model;
      omega = o;
      theory = t;
      charge = q;
      layers.assign(c.layers.begin(), c.layers.end());
    }
  };

  // The stack prepared for the ion, conditions and spread options, found again by the
  // case's texts: the stack of the case before without making its key (a large batch
  // goes through one stack), any other by the key.
  PreparedCase& StackOf(const Case& c, const physics::Ion& ion, const physics::Conditions& conditions,
                        const physics::SpreadOptions& spread) {
    const double omega = conditions.omega();
    const int charge = spread.charge.value_or(0);
    if (last_.Same(c, omega, spread.theory, charge)) return *last_.prepared;
    key_.clear();
    key_ += c.ion;
    key_ += '\n';
    key_ += c.model;
    key_ += '\n';
    key_.append(reinterpret_cast<const char*>(&omega), sizeof omega);
    key_ += physics::StragglingTheoryName(spread.theory);
    key_.append(reinterpret_cast<const char*>(&charge), sizeof charge);
    for (std::string_view l : c.layers) {
      key_ += '\n';
      key_ += l;
    }
    PreparedCase& prepared = stacks_.Get(key_, [&] {
      std::vector<physics::Layer> plain;
      for (const GivenLayer& l : LayersOf(c)) plain.push_back(l.layer);
      return PreparedCase{physics::BeamStack(ion, plain, conditions, spread), {}};
    });
    last_.Set(prepared, c, omega, spread.theory, charge);  // the cache clears only in Get
    return prepared;
  }

  // The conditions of the case before again, or new ones (their logarithms once).
  physics::Conditions ConditionsOf(double omega, physics::Model model) {
    if (!conditions_ || std::memcmp(&omega, &lastOmega_, sizeof omega) != 0 || model != conditions_->model()) {
      conditions_.emplace(omega, model);
      lastOmega_ = omega;
    }
    return *conditions_;
  }

  double Total(const matter::Energy& e, const physics::Ion& ion) { return matter::TotalEnergy(e, ion.a()); }

  void Compute(const Case& c, std::string& out) {
    const physics::Conditions conditions =
        ConditionsOf(c.omega.value_or(250.0), c.model.empty() ? physics::Model::Fit : physics::ParseModel(c.model));
    std::optional<output::Table> t;  // made by the command (a stack's mean rows need none)
    const std::string_view cmd = c.command;
    if (Is(cmd, "materials")) {
      t = MaterialsTable(c.text);
    } else if (Is(cmd, "range") || Is(cmd, "stopping") || Is(cmd, "table")) {
      const physics::Ion& ion = IonOf(c);
      const GivenMaterial& m = MaterialOf(c);
      std::vector<double> energies;
      for (const matter::Energy& e : c.energies) energies.push_back(matter::EnergyPerNucleon(e, ion.a()));
      if (!c.grid.empty())
        for (double e : ParseGrid(c.grid)) energies.push_back(c.total ? e / ion.a() : e);
      if (Is(cmd, "table")) {
        if (!c.unit.empty() && c.unit != "mg/cm2" && c.unit != "um")
          throw CaseError("\"unit\" is not mg/cm2 or um");
        if (energies.empty())
          for (float e : tab::Grid()) energies.push_back(e);
        t = TabTable(ion, m, energies, c.unit == "um", conditions);
      } else {
        if (energies.empty()) throw CaseError("no \"energy\", \"energies\" or \"grid\"");
        t = RangeTable(ion, m, energies, conditions);
      }
    } else if (Is(cmd, "thickness")) {
      const physics::Ion& ion = IonOf(c);
      if (c.energies.size() != 1 || !c.residual) throw CaseError("thickness needs one \"energy\" and \"residual\"");
      t = ThicknessTable(ion, MaterialOf(c), Total(c.energies[0], ion), Total(*c.residual, ion), conditions);
    } else if (Is(cmd, "stack") || Is(cmd, "incident") || Is(cmd, "punch")) {
      const physics::Ion& ion = IonOf(c);
      if (Is(cmd, "stack")) {
        if (c.energies.empty()) throw CaseError("no \"energy\"");
        std::vector<double>& energies = energies_;
        energies.clear();
        for (const matter::Energy& e : c.energies) energies.push_back(Total(e, ion));
        SpreadRequest spread;
        if (!c.straggling.empty()) spread.options.theory = physics::ParseStragglingTheory(c.straggling);
        if (c.charge) {
          if (*c.charge < 1 || *c.charge > ion.z())
            throw CaseError("\"charge\": " + std::to_string(*c.charge) + " is not in 1.." + std::to_string(ion.z()));
          spread.options.charge = static_cast<int>(*c.charge);
        }
        if (c.sigmaEnergy) spread.sigmaEnergy = Total(*c.sigmaEnergy, ion);
        spread.sigmaAngle = 1e-3 * c.sigmaThetaMrad;
        if (!c.spread) {
          if (c.spreadAsked)
            throw CaseError("\"spread\": false leaves out the spread that \"charge\", \"straggling\", "
                            "\"sigma_e\" or \"sigma_theta\" ask for");
          // The mean values alone, the common case of a large batch: written straight from
          // the traverse.
          PreparedCase& prepared = StackOf(c, ion, conditions, spread.options);
          out += ",\"ok\":true,\"rows\":["sv;
          for (std::size_t i = 0; i < energies.size(); ++i) {
            if (i) out += ',';
            prepared.rows.Append(out, prepared.beam.stack(), energies[i]);
          }
          out += "]}"sv;
          return;
        } else {
          t = SpreadStackTable(StackOf(c, ion, conditions, spread.options).beam, energies, spread.sigmaEnergy,
                               spread.sigmaAngle);
        }
      } else if (Is(cmd, "punch")) {
        t = PunchTable(ion, LayersOf(c), conditions);
      } else if (c.residual) {
        if (c.loss) throw CaseError("give \"residual\" or \"loss\", not both");
        t = IncidentForResidualTable(ion, LayersOf(c), Total(*c.residual, ion), conditions);
      } else if (c.loss) {
        const std::vector<GivenLayer> layers = LayersOf(c);
        if (c.in < 1 || static_cast<std::size_t>(c.in) > layers.size())
          throw CaseError("\"in\": there is no layer " + std::to_string(c.in));
        t = IncidentForLossTable(ion, layers, static_cast<std::size_t>(c.in - 1), Total(*c.loss, ion), conditions);
      } else {
        throw CaseError("incident needs \"residual\" or \"loss\"");
      }
    } else {
      throw CaseError("unknown command \"" + std::string(cmd) +
                      "\" (range, stopping, table, stack, thickness, incident, punch, materials)");
    }
    out += ",\"ok\":true,\"rows\":[";
    for (std::size_t r = 0; r < t->size(); ++r) {
      if (r) out += ',';
      output::AppendRowJson(out, *t, r);
    }
    out += "]}";
  }

  dom::parser parser_;
  simdjson::ondemand::parser quickParser_;
  Case case_;
  Cache<physics::Ion> ions_;
  Cache<GivenMaterial> materials_;
  Cache<GivenLayer> layers_;
  Cache<PreparedCase> stacks_;
  std::string key_;
  LastStack last_;
  std::optional<physics::Conditions> conditions_;
  double lastOmega_ = 0;
  std::vector<double> energies_;  // of a stack case, its room kept for the next
};

}  // namespace

batch::Handler MakeCaseHandler() {
  auto handler = std::make_shared<CaseHandler>();
  return [handler](std::string_view line, std::uint64_t number, std::string& out) {
    return (*handler)(line, number, out);
  };
}

std::string BatchHelp() {
  return "A case is a JSON object on one line, with \"command\" and the command's arguments:\n"
         "  {\"command\":\"range\",\"ion\":\"12C\",\"material\":\"mylar\",\"energies\":[\"10MeV/u\",\"100MeV/u\"]}\n"
         "  {\"command\":\"range\",\"ion\":\"p\",\"material\":\"Si\",\"grid\":\"0.1:1000:log40\"}\n"
         "  {\"command\":\"table\",\"ion\":\"He-4\",\"material\":\"H2O\",\"unit\":\"um\"}\n"
         "  {\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"120MeV\",\"layers\":[\"mylar 2um\",\"Si 300um\"]}\n"
         "  {\"command\":\"thickness\",\"ion\":\"12C\",\"material\":\"Al\",\"energy\":\"120MeV\",\"residual\":\"60MeV\"}\n"
         "  {\"command\":\"incident\",\"ion\":\"4He\",\"layers\":[\"Si 20um\"],\"loss\":\"3MeV\",\"in\":1}\n"
         "  {\"command\":\"punch\",\"ion\":\"p\",\"layers\":[\"Si 300um\"]}\n"
         "  {\"command\":\"materials\",\"text\":\"butane\"}\n"
         "Energies are texts with units, or numbers of MeV (total). Optional: \"omega\" (eV, or a text with\n"
         "its unit), \"model\", \"total\" (grid in MeV), \"id\" (any JSON value, echoed back); for \"stack\"\n"
         "the spread's \"charge\", \"straggling\" (ls or bohr), \"sigma_e\" (energy) and \"sigma_theta\" (mrad)\n"
         "of the incident beam, or \"spread\":false for the mean values alone.\n"
         "Each input line gives one output line, in input order:\n"
         "  {\"line\":1,\"ok\":true,\"rows\":[{...},...]}  the command's rows, with its column names\n"
         "  {\"line\":2,\"ok\":false,\"error\":\"...\"}     a case that cannot be computed, and why\n"
         "Exit status: 0 all cases done, 1 some failed, 2 a bad command line or unreadable input.\n"
         "Example:\n  ravost batch cases.jsonl -o results.jsonl\n"
         "  parallel --pipe --keep-order -N 100000 \\\n"
         "    'ravost batch --first-line {= $_=($job->seq()-1)*100000+1 =}' < cases.jsonl > results.jsonl\n";
}

int RunBatchCommand(const BatchOptions& options) {
  int fd = STDIN_FILENO;
  if (options.input != "-") {
    fd = ::open(options.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::cerr << "ravost batch: cannot read " << options.input << ": " << std::strerror(errno) << "\n";
      return 2;
    }
  }
  std::unique_ptr<outfile::OutputFile> file;
  if (options.output != "-") {
    std::string error;
    file = outfile::OutputFile::Open(options.output, error);
    if (!file) {
      std::cerr << "ravost batch: " << error << "\n";
      if (fd != STDIN_FILENO) ::close(fd);
      return 2;
    }
  }
  // Each chunk of results goes out in one write.
  auto write = [&](std::string_view bytes) -> bool {
    if (file) return file->Write(bytes);
    while (!bytes.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };
  batch::Options run;
  run.threads = options.threads;
  run.firstLine = options.firstLine;
  run.progress = !options.noProgress && isatty(STDERR_FILENO);
  const batch::Stats stats = batch::Run(fd, write, [] { return MakeCaseHandler(); }, run);
  bool written = !stats.writeError;
  if (fd != STDIN_FILENO) ::close(fd);
  if (stats.readError) {
    std::cerr << "ravost batch: cannot read " << (options.input == "-" ? "standard input" : options.input) << ": "
              << stats.error << "\n";
    if (file) file->Abandon();
    return 2;
  }
  if (file) written = written && file->Commit();
  if (!written) {
    std::cerr << "ravost batch: " << (file ? file->Error() : "cannot write to standard output") << "\n";
    return 1;
  }
  if (stats.failed > 0) {
    std::cerr << "ravost batch: " << stats.failed << " of " << stats.lines << " cases failed (see their error records)\n";
    return 1;
  }
  return 0;
}

}  // namespace ravost::cli
