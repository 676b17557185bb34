#pragma once
// The value grids ignore the mouse wheel: it neither scrolls them nor moves
// the selection (the scroll bar and the keyboard still do).

class QAbstractScrollArea;
void PohltitKolecko(QAbstractScrollArea* view);
