// The application object: start-up and the single-instance protocol.
#pragma once

#include "winfx/dialog.h"

namespace qz {

class CVelkor_TiltApp : public winfx::App {
 public:
  // Always false: the program ends when this returns.
  bool InitInstance() override;
};

}  // namespace qz
