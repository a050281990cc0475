#include "window/framework/win_app.h"
#include "window/quillet_app.h"

// The one application object; RunApplication finds it and starts it.
quillet::CQuilletApp theApp;

int main(int argc, char* argv[]) { return quillet::RunApplication(argc, argv); }
