#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "strelka1.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

// The main window: its designed properties, the timer and its handler.
class TForm1 : public TForm {
 public:
  TForm1();

  TTimer Timer1{*this};

  // Every tick makes ten hands afresh and moves one of them a step on the
  // main window's canvas.
  void Timer1Timer(TObject* Sender);
};

extern TForm1* Form1;

// The hand table. Slots are numbered from 1 as the tick counts them; slot 0
// is never used. The table owns its hands, so a hand replaced by the next
// tick is released at once.
extern std::array<std::unique_ptr<Tline>, 11> Lines;

// The fill loop's counter. It keeps its last value between ticks: 11 after
// a whole fill, the slot whose hand could not be made after a tick that ran
// out of memory.
extern std::uint8_t LineIndex;
