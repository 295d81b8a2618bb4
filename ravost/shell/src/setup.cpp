#include "ravost/setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/charconv.h"
#include "common/output_file.h"
#include "ravost/json_check.h"
#include "ravost/material_dialog.h"
#include "ravost/matter/material_text.h"
#include "ravost/matter/units.h"
#include "ravost/output/json.h"
#include "ravost/panels.h"
#include "ravost/physics/error.h"
#include "ravost/physics/ion.h"
#include "ravost/stopping.h"

namespace ravost {

bool SetupMaterial::operator==(const SetupMaterial& o) const {
  if (elementCount != o.elementCount || gaseous != o.gaseous || density != o.density) return false;
  for (int i = 1; i <= elementCount; ++i) {
    const ElementEntry &x = elements[i], &y = o.elements[i];
    if (x.proportion != y.proportion || x.z != y.z || x.a != y.a) return false;
  }
  return true;
}

bool Setup::operator==(const Setup& o) const {
  if (zIon != o.zIon || aIon != o.aIon || eInput != o.eInput || omega != o.omega ||
      unitsMicrometre != o.unitsMicrometre || materialCount != o.materialCount)
    return false;
  for (int i = 1; i <= materialCount; ++i) {
    if (!(materials[i] == o.materials[i]) || thickness[i] != o.thickness[i] || order[i] != o.order[i])
      return false;
  }
  return true;
}

namespace {

// Objects keep their fields in the order of the file, so that the first unknown one is
// the one named.
using Json = nlohmann::ordered_json;

constexpr int kLargestZ = 105;  // the element symbols end here
constexpr double kMillion = 1e6;

[[noreturn]] void Fail(const std::string& field, const std::string& problem) {
  if (field.empty()) throw SetupError(problem);
  throw SetupError("\"" + field + "\": " + problem);
}

std::string Shown(double value) {
  std::string s;
  output::AppendShortest(s, value);
  return s;
}

std::string_view TextOf(const Json& v, const std::string& field, std::string_view expected) {
  if (!v.is_string()) Fail(field, "expected " + std::string(expected));
  return v.get_ref<const std::string&>();
}

double NumberOf(const Json& v, const std::string& field) {
  if (!v.is_number()) Fail(field, "expected a number");
  return v.get<double>();
}

// A whole number in [low, high].
int WholeOf(const Json& v, const std::string& field, int low, int high) {
  const double d = NumberOf(v, field);
  if (d != std::floor(d) || d < low || d > high)
    Fail(field, Shown(d) + " is not a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high));
  return static_cast<int>(d);
}

// A quantity as a text with its unit (through the one unit parser) or a plain number in
// `plainUnit`; `read` turns the text into the plain unit.
template <class Read>
double QuantityOf(const Json& v, const std::string& field, std::string_view example, Read read) {
  if (v.is_number()) return NumberOf(v, field);
  if (!v.is_string()) Fail(field, "expected a text such as \"" + std::string(example) + "\" or a number");
  try {
    return read(TextOf(v, field, "a text"));
  } catch (const Error& e) {
    Fail(field, e.what());
  }
}

// Object fields by name; unknown names are refused so that a misspelt one is not lost.
// A field given twice has its last value.
std::map<std::string, const Json*> Fields(const Json& v, const std::string& where,
                                          std::initializer_list<std::string_view> known) {
  if (!v.is_object()) Fail(where, where.empty() ? "not a JSON object" : "expected a JSON object");
  std::map<std::string, const Json*> fields;
  for (const auto& field : v.items()) {
    const std::string& key = field.key();
    bool ok = false;
    for (std::string_view k : known) ok = ok || k == key;
    if (!ok) {
      std::string names;
      for (std::string_view k : known) names += (names.empty() ? "" : ", ") + std::string(k);
      Fail(where.empty() ? key : where + "." + key, "unknown field (known: " + names + ")");
    }
    fields[key] = &field.value();
  }
  return fields;
}

std::string Join(const std::string& where, std::string_view key) {
  return where.empty() ? std::string(key) : where + "." + std::string(key);
}

void ReadIon(const Json& v, Setup& setup) {
  int z = 0, a = 0;
  if (v.is_string()) {
    try {
      const physics::Ion ion = physics::Ion::Parse(TextOf(v, "ion", "a nuclide"));
      z = ion.z();
      a = ion.a();
    } catch (const Error& e) {
      Fail("ion", e.what());
    }
  } else {
    auto fields = Fields(v, "ion", {"z", "a"});
    if (!fields.count("z") || !fields.count("a")) Fail("ion", "needs both \"z\" and \"a\"");
    z = WholeOf(*fields["z"], "ion.z", 1, kLargestZ);
    a = WholeOf(*fields["a"], "ion.a", 1, INT16_MAX);
  }
  setup.zIon = static_cast<std::int16_t>(z);
  setup.aIon = static_cast<std::int16_t>(a);
}

// The thickness of a layer in the unit the screen shows, from a thickness in mg/cm^2.
float InUnit(double arealMgCm2, double density, bool micrometre) {
  return static_cast<float>(micrometre ? 10.0 * arealMgCm2 / density : arealMgCm2);
}

// A material of the matter layer as the program keeps it: at most five elements, the
// model's own mean excitation energy.
SetupMaterial FromMaterial(const physics::Material& material, const std::string& field) {
  const auto& elements = material.fitElements();
  if (elements.size() > static_cast<std::size_t>(kMaxElements))
    Fail(field, "\"" + material.name() + "\" has " + std::to_string(elements.size()) +
                    " elements; a material here has at most " + std::to_string(kMaxElements));
  if (material.meanExcitationGiven())
    Fail(field, "a mean excitation energy of its own (I=) is not taken here: the mean "
                "excitation energy comes from the elements");
  SetupMaterial m;
  m.elementCount = static_cast<std::int16_t>(elements.size());
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const auto& e = elements[k];
    if (!ValidElement(e.proportion, e.z, e.a))
      Fail(field, "element " + std::to_string(k + 1) + " of \"" + material.name() +
                      "\" is too small a part of it to be kept in single precision");
    ElementEntry& entry = m.elements[static_cast<int>(k) + 1];
    entry.proportion = e.proportion;
    entry.z = e.z;
    entry.a = e.a;
  }
  m.gaseous = material.gas();
  m.density = material.density() ? static_cast<float>(*material.density()) : kDefinedDensity;
  if (!(m.density > 0) || !std::isfinite(m.density))
    Fail(field, "the density " + Shown(*material.density()) + " g/cm3 does not fit single precision");
  return m;
}

// [[proportion, Z, A], ...] as the definition dialog reads them.
physics::Material ElementsMaterial(const Json& v, const std::string& field, bool gaseous,
                                   std::optional<double> density) {
  if (!v.is_array() || v.empty())
    Fail(field, "expected a list of elements, each [proportion, Z, A] (water: [[2, 1, 1.008], [1, 8, 16]])");
  physics::MaterialSpec spec;
  spec.phase = gaseous ? physics::Phase::Gas : physics::Phase::Solid;
  spec.density = density;
  int k = 0;
  for (const Json& triple : v) {
    const std::string at = field + "[" + std::to_string(++k) + "]";
    if (!triple.is_array() || triple.size() != 3) Fail(at, "expected [proportion, Z, A]");
    const double proportion = NumberOf(triple[0], at + " proportion");
    const int z = WholeOf(triple[1], at + " Z", 1, kLargestZ);
    const double a = NumberOf(triple[2], at + " A");
    if (!ValidElement(proportion, z, a))
      Fail(at, "needs a proportion above 0 and A from 1 to 500 u");
    spec.components.push_back({z, a, proportion});
  }
  try {
    return physics::Material(std::move(spec));
  } catch (const Error& e) {
    Fail(field, e.what());
  }
}

void ReadLayer(const Json& v, int n, bool micrometre, Setup& setup) {
  const std::string field = "layers[" + std::to_string(n) + "]";
  SetupMaterial& m = setup.materials[n];
  if (v.is_string()) {
    const std::string_view text = TextOf(v, field, "a layer");
    try {
      const physics::Layer layer = matter::ParseLayer(text);
      m = FromMaterial(layer.material, field);
      setup.thickness[n] = InUnit(layer.thickness, m.density, micrometre);
    } catch (const Error& e) {
      Fail(field, e.what());
    }
    return;
  }
  auto fields = Fields(v, field, {"material", "elements", "state", "density", "thickness"});
  if (fields.count("material") == fields.count("elements"))
    Fail(field, "needs either \"material\" (a name or formula) or \"elements\" ([[proportion, Z, A], ...])");

  std::optional<double> density;
  if (fields.count("density")) {
    density = QuantityOf(*fields["density"], Join(field, "density"), "1.31 g/cm3",
                         [](std::string_view t) { return matter::ParseDensity(t); });
    if (!FitsFloat(*density) || !(static_cast<float>(*density) > 0))
      Fail(Join(field, "density"), Shown(*density) + " g/cm3 is not a density above 0");
  }
  std::optional<bool> gaseous;
  if (fields.count("state")) {
    const std::string_view state = TextOf(*fields["state"], Join(field, "state"), "\"gas\" or \"solid\"");
    if (state != "gas" && state != "solid") Fail(Join(field, "state"), "expected \"gas\" or \"solid\"");
    gaseous = state == "gas";
  }

  std::optional<physics::Material> material;
  if (fields.count("material")) {
    const std::string_view text = TextOf(*fields["material"], Join(field, "material"), "a material");
    try {
      material = matter::ParseMaterial(text);
      if (density) material = material->WithDensity(*density);
    } catch (const Error& e) {
      Fail(Join(field, "material"), e.what());
    }
    if (gaseous && *gaseous != material->gas())
      Fail(Join(field, "state"), "write the state in the material's text (\"N2 gas\")");
  } else {
    material = ElementsMaterial(*fields["elements"], Join(field, "elements"), gaseous.value_or(false), density);
  }
  m = FromMaterial(*material, field);

  setup.thickness[n] = 0;
  if (fields.count("thickness")) {
    const std::string at = Join(field, "thickness");
    const Json& t = *fields["thickness"];
    if (t.is_number()) {
      const double plain = NumberOf(t, at);
      if (!FitsFloat(plain)) Fail(at, Shown(plain) + " does not fit single precision");
      setup.thickness[n] = static_cast<float>(plain);
    } else {
      try {
        const matter::Thickness given = matter::ParseThickness(TextOf(t, at, "a thickness such as \"2 um\""));
        const bool sameUnit = given.kind == (micrometre ? matter::Thickness::Kind::Linear
                                                        : matter::Thickness::Kind::Areal);
        setup.thickness[n] = sameUnit ? static_cast<float>(given.value)
                                      : InUnit(matter::ArealThickness(given, *material), m.density, micrometre);
      } catch (const Error& e) {
        Fail(at, e.what());
      }
    }
    if (!std::isfinite(setup.thickness[n])) Fail(at, "does not fit single precision");
  }
}

}  // namespace

Setup ParseSetup(std::string_view json) {
  if (const std::string_view problem = json_check::FirstProblem(json); !problem.empty())
    throw SetupError("not JSON: " + std::string(problem));
  Json doc;
  try {
    doc = Json::parse(json);
  } catch (const Json::exception& e) {
    throw SetupError(std::string("not JSON: ") + e.what());
  }
  auto fields = Fields(doc, "", {"ion", "energy", "omega", "units", "layers", "order"});

  Setup setup;
  if (fields.count("ion")) ReadIon(*fields["ion"], setup);
  if (fields.count("energy")) {
    const Json& v = *fields["energy"];
    double e = 0;
    if (v.is_number()) {
      e = NumberOf(v, "energy");
    } else {
      const std::string_view text = TextOf(v, "energy", "an energy such as \"50 MeV\" or a number of MeV");
      try {
        e = matter::TotalEnergy(matter::ParseEnergy(text), setup.aIon);
      } catch (const Error& err) {
        Fail("energy", err.what());
      }
    }
    if (!FitsFloat(e) || e < 0) Fail("energy", Shown(e) + " MeV is not an energy of 0 or more");
    setup.eInput = static_cast<float>(e);
  }
  if (!WithinFitRange(setup.eInput, setup.aIon))
    Fail("energy", Shown(setup.eInput) + " MeV is above " + Shown(kMaxEnergyPerNucleon) +
                       " MeV per nucleon, beyond the range fit");
  if (fields.count("omega")) {
    const double omega = QuantityOf(*fields["omega"], "omega", "250 eV", [](std::string_view t) {
      const matter::Energy e = matter::ParseEnergy(t);
      if (e.perNucleon) throw Error("omega is an energy of the delta-electrons, not per nucleon");
      return e.value * kMillion;
    });
    if (!FitsFloat(omega) || !(static_cast<float>(omega) > 0))
      Fail("omega", Shown(omega) + " eV is not an energy above 0");
    setup.omega = static_cast<float>(omega);
  }
  if (fields.count("units")) {
    const std::string_view units = TextOf(*fields["units"], "units", "\"mg/cm2\" or \"um\"");
    if (units == "um" || units == "µm" || units == "mkm") setup.unitsMicrometre = true;
    else if (units == "mg/cm2" || units == "mg/cm^2") setup.unitsMicrometre = false;
    else Fail("units", "expected \"mg/cm2\" or \"um\"");
  }
  if (fields.count("layers")) {
    const Json& layers = *fields["layers"];
    if (!layers.is_array()) Fail("layers", "expected a list of layers");
    if (layers.size() > static_cast<std::size_t>(kMaxMaterials))
      Fail("layers", std::to_string(layers.size()) + " layers; the program holds at most " +
                         std::to_string(kMaxMaterials));
    int n = 0;
    for (const Json& layer : layers) ReadLayer(layer, ++n, setup.unitsMicrometre, setup);
    setup.materialCount = static_cast<std::int16_t>(n);
  }
  for (int k = 1; k <= kMaxMaterials; ++k) setup.order[k] = static_cast<std::int16_t>(k);
  if (fields.count("order")) {
    const Json& order = *fields["order"];
    if (!order.is_array())
      Fail("order", "expected a list of material numbers, one per layer position ([2, 1, 3])");
    if (order.size() > static_cast<std::size_t>(setup.materialCount))
      Fail("order", std::to_string(order.size()) + " positions for " + std::to_string(setup.materialCount) +
                        " materials");
    int k = 0;
    for (const Json& v : order) {
      ++k;
      setup.order[k] = static_cast<std::int16_t>(
          WholeOf(v, "order[" + std::to_string(k) + "]", 0, setup.materialCount));
    }
    for (++k; k <= setup.materialCount; ++k) setup.order[k] = 0;
  }
  return setup;
}

Setup ReadSetupFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw SetupError(path + ": cannot read: " + std::strerror(EISDIR));
  if (!in) throw SetupError(path + ": cannot read: " + std::strerror(errno));
  constexpr std::streamsize kMaxBytes = 1 << 20;  // a setup is a few hundred bytes
  std::string text(static_cast<std::size_t>(kMaxBytes) + 1, '\0');
  in.read(text.data(), kMaxBytes + 1);
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw SetupError(path + ": cannot read: " + std::strerror(errno));
  if (text.size() > static_cast<std::size_t>(kMaxBytes))
    throw SetupError(path + ": more than " + std::to_string(kMaxBytes) + " bytes; not a setup");
  try {
    return ParseSetup(text);
  } catch (const SetupError& e) {
    throw SetupError(path + ": " + e.what());
  }
}

Setup SetupOf(const CalcState& state) {
  Setup setup;
  setup.zIon = state.zIon;
  setup.aIon = state.aIon;
  setup.eInput = state.eInput;
  setup.omega = state.omega;
  setup.unitsMicrometre = state.absorber.unitsMicrometre;
  setup.materialCount = state.materialCount;
  for (int i = 1; i <= state.materialCount; ++i) {
    const Material& mat = state.materials[i];
    SetupMaterial& m = setup.materials[i];
    m.elementCount = mat.elementCount;
    for (int k = 1; k <= mat.elementCount; ++k) {
      m.elements[k].proportion = mat.elements[k].proportion;
      m.elements[k].z = mat.elements[k].z;
      m.elements[k].a = mat.elements[k].a;
    }
    m.gaseous = mat.solid == 0;
    m.density = mat.density;
  }
  for (int k = 1; k <= kMaxMaterials; ++k) {
    setup.thickness[k] = k <= state.materialCount ? state.absorber.thickness[k] : 0;
    setup.order[k] = state.absorber.order[k];
  }
  return setup;
}

void ApplySetup(const Setup& setup, CalcState& state) {
  state.zIon = setup.zIon;
  state.aIon = setup.aIon;
  UpdateProjectile(state);
  state.eInput = setup.eInput;
  state.omega = setup.omega;
  UpdateOmega(state);
  state.absorber.unitsMicrometre = setup.unitsMicrometre;
  state.absorber.unitsLabel = setup.unitsMicrometre ? "[  mkm   ]" : "[ mg/cm^2]";
  state.materialCount = setup.materialCount;
  for (int i = 1; i <= kMaxMaterials; ++i) {
    Material& mat = state.materials[i];
    if (i > setup.materialCount) {
      mat.label = state.emptyLabel;
      continue;
    }
    const SetupMaterial& m = setup.materials[i];
    mat.elementCount = m.elementCount;
    for (int k = 1; k <= m.elementCount; ++k) {
      mat.elements[k].proportion = m.elements[k].proportion;
      mat.elements[k].z = m.elements[k].z;
      mat.elements[k].a = m.elements[k].a;
    }
    mat.density = m.density;
    CompleteMaterial(mat, m.gaseous);
  }
  for (int k = 1; k <= kMaxMaterials; ++k) {
    state.absorber.thickness[k] = k <= setup.materialCount ? setup.thickness[k] : 0;
    state.absorber.order[k] = setup.order[k];
  }
}

namespace {

// The shortest text that reads back as the same single-precision value.
std::string Shortest(float value) {
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  const auto r = nt::FormatShortest(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

}  // namespace

std::string SetupJson(const Setup& setup) {
  std::string out = "{\n  \"ion\": ";
  CalcState names;
  names.zIon = setup.zIon;
  names.aIon = setup.aIon;
  UpdateProjectile(names);
  // The name where it reads back as the same ion, else the numbers.
  bool byName = false;
  try {
    const physics::Ion ion = physics::Ion::Parse(names.ionName);
    byName = ion.z() == setup.zIon && ion.a() == setup.aIon;
  } catch (const Error&) {
  }
  if (byName) output::AppendJsonString(out, names.ionName);
  else out += "{\"z\": " + std::to_string(setup.zIon) + ", \"a\": " + std::to_string(setup.aIon) + "}";
  out += ",\n  \"energy\": " + Shortest(setup.eInput);
  out += ",\n  \"omega\": " + Shortest(setup.omega);
  out += std::string(",\n  \"units\": ") + (setup.unitsMicrometre ? "\"um\"" : "\"mg/cm2\"");
  out += ",\n  \"layers\": [";
  for (int i = 1; i <= setup.materialCount; ++i) {
    const SetupMaterial& m = setup.materials[i];
    out += i > 1 ? ",\n    " : "\n    ";
    out += "{\"elements\": [";
    for (int k = 1; k <= m.elementCount; ++k) {
      const ElementEntry& e = m.elements[k];
      out += (k > 1 ? ", [" : "[") + Shortest(e.proportion) + ", " + std::to_string(e.z) + ", " +
             Shortest(e.a) + "]";
    }
    out += std::string("], \"state\": ") + (m.gaseous ? "\"gas\"" : "\"solid\"");
    out += ", \"density\": " + Shortest(m.density) + ", \"thickness\": " + Shortest(setup.thickness[i]) + "}";
  }
  out += setup.materialCount > 0 ? "\n  ],\n  \"order\": [" : "],\n  \"order\": [";
  for (int k = 1; k <= setup.materialCount; ++k) {
    // The traverse reads positions 1..N; a value outside 1..N is an empty position.
    const int o = setup.order[k];
    out += (k > 1 ? ", " : "") + std::to_string(o >= 1 && o <= setup.materialCount ? o : 0);
  }
  out += "]\n}\n";
  return out;
}

std::string LastSetupPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The base directory specification: a relative path is invalid and ignored.
  if (state && state[0] == '/') return std::string(state) + "/ravost/last.json";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.local/state/ravost/last.json";
  return "";
}

namespace {

// True when `path` is a regular file holding exactly `text`.
bool SameFileText(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == text.size();
  if (same) {
    std::string held(text.size() + 1, '\0');  // one byte more: a file grown meanwhile differs
    std::size_t got = 0;
    for (ssize_t n; got < held.size() && (n = ::read(fd, held.data() + got, held.size() - got)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    same = got == text.size() && held.compare(0, got, text) == 0;
  }
  ::close(fd);
  return same;
}

}  // namespace

bool SaveLastSetup(const Setup& setup, std::string& error) {
  const std::string path = LastSetupPath();
  if (path.empty()) {
    error = "no folder for the setup (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  // The folders one by one, readable by the user alone (the XDG state folder's rule);
  // none of them when the last one is there already, as it is after the first run.
  const std::string own = path.substr(0, path.rfind('/'));
  if (own.empty() || (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      const std::string folder = path.substr(0, slash);
      if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
      }
    }
  }
  const std::string text = SetupJson(setup);
  // The same setup as the one kept: nothing to write, and the one kept before it stays
  // (a second copy of the same setup would replace it).
  if (SameFileText(path, text)) return true;
  // The setup kept before stays beside it (an accidental start and Esc would otherwise
  // replace a day's setup with an empty one). The new one is put in place whole, so the
  // old file's contents live on under the second name.
  const std::string previous = path.substr(0, path.rfind('/') + 1) + "previous.json";
  if (::access(path.c_str(), F_OK) == 0) {
    ::unlink(previous.c_str());
    ::link(path.c_str(), previous.c_str());  // failing, it costs nothing of the new one
  }
  return outfile::WriteWholeFile(path, text, error);
}

}  // namespace ravost
