#pragma once

// A label is as wide as the advances of its letters, but some letters draw a pixel or
// two past their advance (the round of an "o", the bar of a "T"), and a label sized to
// its text by a layout then cuts off its last letter ("Telephone Nc"). Every field
// caption of the application (a label with a buddy) gets those pixels of room.
namespace kit {

// Once is enough; later calls do nothing.
void installLabelRoom();

} // namespace kit
