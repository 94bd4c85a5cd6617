#pragma once
// The language dispatcher: which of the module's three languages is active. Forms that carry
// translations listen to activeLanguageChanged. UI thread only.
#include <QObject>

namespace kapro {

class TsiLangDispatcher : public QObject {
    Q_OBJECT
public:
    enum Language { Portugues = 1, Espanhol = 2, Ingles = 3 };

    explicit TsiLangDispatcher(QObject* parent = nullptr) : QObject(parent) {}

    int activeLanguage() const { return m_active; }
    // A value outside 1..3 selects Portuguese, the module's own language.
    void setActiveLanguage(int language);

signals:
    void activeLanguageChanged(int language);

private:
    int m_active = Portugues;
};

} // namespace kapro
