// The application: it lives in its main dialog and ends when that closes.
#pragma once

#include "window/framework/win_app.h"

namespace quillet {

class CQuilletApp : public CWinApp {
 public:
  // Runs the main dialog until it ends, then returns false so that the
  // application ends with it.
  bool InitInstance() override;
};

}  // namespace quillet
