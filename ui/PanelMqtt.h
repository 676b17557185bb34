#pragma once
// The status bar's MQTT panel: the publisher's connection state, the reason
// of a failure, and the queue, while a measurement publishes. Hidden while
// publishing is off.

#include <QLabel>

#include "engine/PublikaceMqtt.h"

class PanelMqtt : public QLabel {
    Q_OBJECT
  public:
    explicit PanelMqtt(QWidget* parent = nullptr);

    // Shows the state; hides the panel when publishing is off.
    void Zobraz(const TStavMqtt& s);

    // The Czech words for a state and for the reason of a failure.
    static QString TextSpojeni(SpojeniMqtt s);
    static QString TextChyby(ChybaMqtt c);
};
