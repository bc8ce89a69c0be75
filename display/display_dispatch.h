// Drawing code written once for any display and instantiated twice: for the program's own display,
// whose type is final, the PutPixel calls bind statically and are inlined; every other display
// (recorders in tests, for instance) gets the virtual calls as before. Either way each call writes
// exactly what CDisplay::PutPixel's override for the display writes, in the same order.
#pragma once

#include <typeinfo>

#include "display/display.h"
#include "display/display_two.h"

// The display's type is compared whole: CDisplayTwo is final, so no other type can share its
// PutPixel.
template <typename Draw>
void WithDisplay(CDisplay* display, Draw&& draw) {
  if (typeid(*display) == typeid(CDisplayTwo)) {
    draw(static_cast<CDisplayTwo*>(display));
  } else {
    draw(display);
  }
}
