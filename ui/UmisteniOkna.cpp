/*
 * Picks the main window's rectangle. A remembered place is kept when its top 30-pixel strip
 * overlaps a single screen by at least 100×20 pixels; overlaps on two screens are not added
 * together. Otherwise the remembered or default size, raised to the minimum, is centred on the
 * first screen.
 */
#include "ui/UmisteniOkna.h"

QRect UmisteniOkna(const std::optional<TOkno>& ulozene, QSize minimum, QSize vychozi,
                   const QList<QRect>& obrazovky) {
    if (ulozene) {
        const QSize velikost = QSize(ulozene->Sirka, ulozene->Vyska).expandedTo(minimum);
        const QRect misto(QPoint(ulozene->X, ulozene->Y), velikost);
        // Enough of the top edge to take the window by its title bar.
        const QRect lista(misto.topLeft(), QSize(misto.width(), 30));
        for (const QRect& o : obrazovky) {
            const QRect spolecne = o.intersected(lista);
            if (spolecne.width() >= 100 && spolecne.height() >= 20) return misto;
        }
    }
    const QSize velikost =
        (ulozene ? QSize(ulozene->Sirka, ulozene->Vyska) : vychozi).expandedTo(minimum);
    if (obrazovky.isEmpty()) return QRect(QPoint(0, 0), velikost);
    const QRect o = obrazovky.first();
    // Example: on a 1920×1080 screen at 0,0, an 800×600 window gets x = 560 and y = 240; a width
    // of 2000 gives x = 0.
    const int x =
        velikost.width() >= o.width() ? o.x() : o.x() + (o.width() - velikost.width()) / 2;
    const int y =
        velikost.height() >= o.height() ? o.y() : o.y() + (o.height() - velikost.height()) / 2;
    return QRect(QPoint(x, y), velikost);
}
