#pragma once
// Base of the station's peripheral components (serial port, TCP client), so that the set-up and
// closing routines take "a component" and tell the kinds apart. QObjects of the UI thread.
#include <QObject>

namespace kapro {

class TPeriferico : public QObject {
public:
    ~TPeriferico() override = default;

protected:
    TPeriferico() = default;
};

} // namespace kapro
