#include "data/TsiLangDispatcher.h"

namespace kapro {

void TsiLangDispatcher::setActiveLanguage(int language) {
    if (language < Portugues || language > Ingles)
        language = Portugues;
    if (language == m_active)
        return;
    m_active = language;
    emit activeLanguageChanged(language);
}

} // namespace kapro
