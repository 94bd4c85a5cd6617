/*
 * Defines the global dialog references, which QPointer empties when their dialog is destroyed.
 */
#include "entry/U_PesquisaGlobal.h"

namespace kapro {

QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;
QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;
QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;
QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;

} // namespace kapro
