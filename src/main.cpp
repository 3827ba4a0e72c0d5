// The program entry: bring up the application, make the main window, run
// the message loop until the window is closed.

#include <exception>

#include "Unitmain.h"
#include "toolkit/application.h"
#include "toolkit/error_message.h"

int main(int argc, char** argv) {
  const int answered = HandleCommandLine(argc, argv);
  if (answered >= 0) return answered;
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (...) {
    // Nothing here allocates: the error may be that memory ran out.
    const std::exception_ptr error = std::current_exception();
    ShowApplicationError(ErrorMessage(error));
    return 1;
  }
  return 0;
}
