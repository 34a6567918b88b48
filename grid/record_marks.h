// The marks of the grid's record selectors: a pencil on the row whose edits are not written yet.
#pragma once

#include <QColor>
#include <QPixmap>

namespace gridmarks {

// A pencil `size` pixels square, drawn in `color` on a clear ground.
QPixmap pencil(int size, const QColor& color);
// Clear ground of the same size: a row without a mark keeps the mark's room, so that its number
// stays where it is when the mark comes and goes and the header keeps its width.
QPixmap blank(int size);

}  // namespace gridmarks
