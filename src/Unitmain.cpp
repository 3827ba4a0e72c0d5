#include "Unitmain.h"

TForm1* Form1 = nullptr;
std::array<std::unique_ptr<Tline>, 11> Lines;
std::uint8_t LineIndex = 0;

TForm1::TForm1() {
  Left = 387;
  Top = 212;
  Width = 477;
  Height = 325;
  Caption = "Form1";
  Color = clBtnFace;
  Font.Name = "Tahoma";
  Font.Height = -11;
  Font.Charset = DefaultCharset;
  Font.Color = clWindowText;
  Font.Style = {};
  PixelsPerInch = 96;
  TextHeight = 13;
  OldCreateOrder = false;

  Timer1.Interval = 100;
  Timer1.OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
}

void TForm1::Timer1Timer(TObject* /*Sender*/) {
  for (LineIndex = 1; LineIndex <= 10; ++LineIndex) Lines[LineIndex] = std::make_unique<Tline>(300, 300);

  // The loop leaves LineIndex at 11, one past the last slot it filled and
  // past the table's end (slots 0 to 10, 0 unused): the hand to move is the
  // last one made, in slot 10.
  Tline& hand = *Lines[LineIndex - 1];
  hand.Draw(0, *Form1->Canvas);
  hand.Advance();
  hand.Draw(1, *Form1->Canvas);
}
