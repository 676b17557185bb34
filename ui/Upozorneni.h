#pragma once
// The yes/no confirmation: two lines of text, sized to the longer one. The
// question about an existing archive file offers a third answer, "Připojit".

#include <QDialog>
#include <QString>

#include "engine/FrontEnd.h"

class QLabel;
class QPushButton;
class QWidget;

class Upozorneni : public QDialog {
    Q_OBJECT
  public:
    // Only Ano counts as consent; Ne and the close button both refuse.
    enum Vysledek { Zruseno = QDialog::Rejected, Ano = QDialog::Accepted, Ne = 2, Pripojit = 3 };

    explicit Upozorneni(QWidget* parent = nullptr);

    QString PrvniRadka;
    QString DruhaRadka;
    // A third button "Zrušit" beside "Ano" and "Ne", for questions whose
    // "Ne" goes on (without saving, say) and "Zrušit" goes back.
    bool SeZrusenim = false;
    // The answer that Return gives and that has the focus when the dialog
    // opens: the one that loses nothing where the others would destroy a
    // file (Ne, or Připojit where it is offered).
    Vysledek Vychozi = Ano;

    // Puts the lines into the labels and sizes the window to the longer one;
    // called when the dialog is shown, public so its geometry can be checked.
    void PripravZobrazeni();
    // Adds the button "Připojit" after "Ano" and "Ne".
    void NabidniPripojeni();

    static constexpr int SirkaPanelu = 163; // two buttons
    static constexpr int MinSirka = 210;
    static constexpr int PridavekSirky = 110;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    QLabel* m_obrazek;
    QLabel* m_radka1;
    QLabel* m_radka2;
    QWidget* m_panel;
    QPushButton* m_ano;
    QPushButton* m_ne;
    // The third button: "Zrušit", or "Připojit" for the overwrite question.
    QPushButton* m_zrusit;
    bool m_pripojeni = false;
};

// The overwrite question with the answers "Ano" (overwrite), "Ne" and
// "Připojit" (append); the close button refuses like "Ne". "Připojit" has
// the focus: Return must not empty an archive.
FrontEnd::Odpoved PrepsatNeboPripojit(QWidget* owner, const QString& prvni, const QString& druha);

// Shows the confirmation modally; true only when the user answered Ano.
bool Potvrd(QWidget* owner, const QString& prvni, const QString& druha);
// Asks with "Ano", "Ne" and "Zrušit"; the close button counts as "Zrušit".
Upozorneni::Vysledek Zeptej(QWidget* owner, const QString& prvni, const QString& druha);
