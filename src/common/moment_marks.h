// Where a moment worth saving as a clip begins and settles: the belt's close
// on a card, the device's hero button and its final attack mark them; the
// moment saver (services/moment_saver.cpp) answers. With no saver in the
// scene the marks do nothing.
#pragma once

namespace vantor::moment {

// A transformation, a completion or a final attack starts now.
void Begins();
// Its effect has played out: the moment ends once the scene has stayed
// quiet a little while after this.
void Settles();

}  // namespace vantor::moment
