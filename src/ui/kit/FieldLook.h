#pragma once

class QWidget;

// The look of an editing field says what it takes, alike on every screen and with any
// palette: the palette's field colours where the user may type, the button face
// where the field only shows a value (it is read-only), and the required-field yellow
// on a field that a save refused, from then until it is filled in.
namespace kit {

// Whether the field is read-only: its own read-only setting, or the one a control
// without such a setting keeps (see setReadOnlyLook).
bool isReadOnlyField(const QWidget *field);
// For controls without a read-only setting of their own (a lookup combo that offers
// no choice): says whether the control is read-only, and shows it so.
void setReadOnlyLook(QWidget *control, bool readOnly);
// Gives the field the look of what it is now.
void showFieldLook(QWidget *field);
// Marks the field yellow as one that must be filled in, or takes the mark away. The
// mark goes as soon as the user fills the field in (types a text, picks an entry or a
// date, adds a row).
void markRequiredField(QWidget *field, bool marked);
bool isMarkedRequired(const QWidget *field);
// Keeps every editing field of the application in its look as it is first shown,
// made read-only or writable, or the palette changes. Once is enough; later calls
// do nothing.
void installFieldLook();

} // namespace kit
