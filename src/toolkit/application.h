#pragma once

#include <memory>
#include <string>

#include "toolkit/form.h"

// The application object: start-up, the main window and the message loop.
// The platform shell that the build links defines its members.
class TApplication {
 public:
  // Nothing here can fail: the object is made before the program's entry,
  // where no error could be shown. The work is done by Initialize.
  TApplication() noexcept = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();

  // The program file's name without directory and extension: the caption of
  // error boxes and the name the desktop shows for the program. Set by
  // Initialize.
  std::string Title;

  // Brings up the platform's side of the application.
  void Initialize();

  // Makes the form and its hidden window, the main window; the application
  // shows one form only and refuses a second (std::logic_error). The
  // reference is set only once the window exists.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    Form* made = form.get();
    AdoptForm(std::move(form));
    reference = made;
  }

  // Shows the main window and dispatches messages until it is closed.
  void Run();

 private:
  void AdoptForm(std::unique_ptr<TForm> form);

  struct Shell;
  std::unique_ptr<Shell> shell_;
};

extern TApplication* Application;

// What the platform makes of the program's command line, before anything
// else: the exit code to end with at once (it answered, or refused the
// arguments), or -1 to go on. The X11 shell answers --help and --version;
// the Windows shell ignores its command line.
int HandleCommandLine(int argc, char** argv);

// The last-resort report of an error that escaped start-up: a box captioned
// "Application Error" where one can be shown, and a line on standard error.
// What it needs is made ready at start-up: it may report that memory ran
// out.
void ShowApplicationError(const char* message);
