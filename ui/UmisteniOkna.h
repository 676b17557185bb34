#pragma once
// Where the main window opens: the place it was closed at when that is still
// on a screen, otherwise centred on the primary screen.

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

#include "task/Nastaveni.h"

// `obrazovky` are the screens' available areas, the primary first; `vychozi`
// the size of a first start. The result never goes below `minimum`. A
// remembered place counts while a strip of its title bar lies on a screen;
// a window larger than the screen it is centred on starts at its corner.
QRect UmisteniOkna(const std::optional<TOkno>& ulozene, QSize minimum, QSize vychozi,
                   const QList<QRect>& obrazovky);
