#pragma once
// The module's generic search dialogs. They exist from start-up to LibExit so that code expecting
// them finds them; nothing in this module opens them, so they are empty and stay hidden.
#include <QDialog>
#include <QPointer>

namespace kapro {

class TF_PesquisaGlobal : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};

class TF_PesquisaGlobal2 : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};

class TF_PesquisaGlobal5 : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};

class TF_PesquisaGlobal5Report : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};

extern QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;
extern QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;
extern QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;
extern QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;

} // namespace kapro
