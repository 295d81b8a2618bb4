// The speaker as the physics sees it: the residual-energy search sounds a tone while
// it brackets. The shell hands in the machine's speaker; tests hand in a recorder.
#pragma once

namespace ravost {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Sound(int hz) = 0;
  virtual void NoSound() = 0;
};

}  // namespace ravost
