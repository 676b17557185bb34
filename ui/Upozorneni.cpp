/*
 * Builds and runs the modal question dialog. The constructor lays out an icon, two plain-text
 * labels and a panel of up to three buttons, and each click ends exec with a Vysledek code.
 * PripravZobrazeni runs from showEvent: it fills the labels, picks the default button and sizes
 * the window. Callers therefore set the public lines and flags, or call NabidniPripojeni, before
 * exec. Potvrd, PrepsatNeboPripojit and Zeptej each run one dialog and map its code to their own
 * answer.
 */
#include "ui/Upozorneni.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

Upozorneni::Upozorneni(QWidget* parent) : QDialog(parent) {
    setObjectName("FormUpozorneni");
    setWindowTitle(tr("  Upozornění"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(336, 103);

    m_obrazek = new QLabel(this);
    m_obrazek->setObjectName("Image1");
    m_obrazek->setGeometry(8, 10, 49, 49);
    m_obrazek->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(40, 40));
    m_obrazek->setAlignment(Qt::AlignCenter);

    m_radka1 = new QLabel(this);
    m_radka1->setObjectName("Label1");
    m_radka2 = new QLabel(this);
    m_radka2->setObjectName("Label2");
    // The lines carry file names: shown as typed, never as markup.
    m_radka1->setTextFormat(Qt::PlainText);
    m_radka2->setTextFormat(Qt::PlainText);
    const int vyska = fontMetrics().height();
    m_radka1->move(70, 16);
    // The second line sits one font height plus 6 pixels below the first, so the gap follows the
    // font rather than a fixed offset.
    m_radka2->move(70, 16 + vyska + 6);

    m_panel = new QWidget(this);
    m_panel->setObjectName("Panel1");
    auto* ano = m_ano = new QPushButton(tr("&Ano"), m_panel);
    ano->setObjectName("Button1");
    auto* ne = m_ne = new QPushButton(tr("&Ne"), m_panel);
    ne->setObjectName("Button2");
    // Buttons are at least 25 pixels high, taller when the style's size hint asks for more; the
    // panel is 4 pixels higher than them.
    const int vyskaTlacitka = std::max(25, ano->sizeHint().height());
    ano->setGeometry(4, 2, 75, vyskaTlacitka);
    ne->setGeometry(84, 2, 75, vyskaTlacitka);
    m_zrusit = new QPushButton(tr("&Zrušit"), m_panel);
    m_zrusit->setObjectName("Button3");
    m_zrusit->setGeometry(164, 2, 75, vyskaTlacitka);
    // Hidden until PripravZobrazeni finds SeZrusenim set or the Připojit offer made.
    m_zrusit->hide();
    m_panel->resize(SirkaPanelu, vyskaTlacitka + 4);
    connect(ano, &QPushButton::clicked, this, [this] { done(Ano); });
    connect(ne, &QPushButton::clicked, this, [this] { done(Ne); });
    connect(m_zrusit, &QPushButton::clicked, this, [this] { done(Zruseno); });
}

void Upozorneni::PripravZobrazeni() {
    m_radka1->setText(PrvniRadka);
    m_radka2->setText(DruhaRadka);
    m_radka1->adjustSize();
    m_radka2->adjustSize();
    const bool treti = SeZrusenim || m_pripojeni;
    m_zrusit->setVisible(treti);
    // A default of Pripojit or Zruseno counts only when the third button actually plays that role;
    // in any other case the default falls back to Ano.
    QPushButton* vychozi = Vychozi == Ne                        ? m_ne
                           : Vychozi == Pripojit && m_pripojeni ? m_zrusit
                           : Vychozi == Zruseno && SeZrusenim   ? m_zrusit
                                                                : m_ano;
    for (QPushButton* b : {m_ano, m_ne, m_zrusit})
        b->setDefault(b == vychozi);
    vychozi->setFocus();
    // With the third button the panel ends 4 pixels past it (164 + 75 + 4 = 243 at the button's
    // plain width); otherwise it keeps the two-button width of 163.
    const int panel = treti ? m_zrusit->x() + m_zrusit->width() + 4 : SirkaPanelu;
    m_panel->resize(panel, m_panel->height());
    // Sized to the wider line in pixels, not the one with more characters:
    // two lines of equal length can differ much in width, and neither may be cut.
    const QFontMetrics fm(font());
    const int text = std::max(fm.horizontalAdvance(PrvniRadka), fm.horizontalAdvance(DruhaRadka));
    // The margins beside the buttons stay those of the two-button dialog.
    const int sirka = std::max({MinSirka - SirkaPanelu + panel, text + PridavekSirky});
    const int spodek = m_radka2->y() + m_radka2->height() + 10;
    // The height never drops below the 103 set in the constructor; the panel is then centred
    // horizontally and kept 8 pixels above the bottom.
    resize(sirka, std::max(103, spodek + m_panel->height() + 8));
    m_panel->move((sirka - panel) / 2, height() - m_panel->height() - 8);
}

void Upozorneni::NabidniPripojeni() {
    // The third place holds "Připojit" here; this question has no "Zrušit".
    m_zrusit->setText(tr("&Připojit"));
    // Drops the handler that answered Zruseno, so the third button now gives only Pripojit.
    disconnect(m_zrusit, nullptr, this, nullptr);
    connect(m_zrusit, &QPushButton::clicked, this, [this] { done(Pripojit); });
    // Widened to the new text's size hint, never narrowed below its current width.
    m_zrusit->resize(std::max(m_zrusit->width(), m_zrusit->sizeHint().width()), m_zrusit->height());
    m_pripojeni = true;
}

void Upozorneni::showEvent(QShowEvent* e) {
    PripravZobrazeni();
    QDialog::showEvent(e);
}

bool Potvrd(QWidget* owner, const QString& prvni, const QString& druha) {
    Upozorneni dlg(owner);
    dlg.PrvniRadka = prvni;
    dlg.DruhaRadka = druha;
    // Ne and the close button (Rejected, which is Zruseno) both give false.
    return dlg.exec() == Upozorneni::Ano;
}

FrontEnd::Odpoved PrepsatNeboPripojit(QWidget* owner, const QString& prvni, const QString& druha) {
    Upozorneni dlg(owner);
    dlg.PrvniRadka = prvni;
    dlg.DruhaRadka = druha;
    dlg.NabidniPripojeni();
    dlg.Vychozi = Upozorneni::Pripojit;
    switch (dlg.exec()) {
    case Upozorneni::Ano:
        return FrontEnd::Odpoved::Prepsat;
    case Upozorneni::Pripojit:
        return FrontEnd::Odpoved::Pripojit;
    default:
        // Ne and the close button end here alike.
        return FrontEnd::Odpoved::Ne;
    }
}

Upozorneni::Vysledek Zeptej(QWidget* owner, const QString& prvni, const QString& druha) {
    Upozorneni dlg(owner);
    dlg.PrvniRadka = prvni;
    dlg.DruhaRadka = druha;
    dlg.SeZrusenim = true;
    const int v = dlg.exec();
    // Any code other than Ano or Ne, the close button's Rejected included, maps to Zruseno.
    return v == Upozorneni::Ano  ? Upozorneni::Ano
           : v == Upozorneni::Ne ? Upozorneni::Ne
                                 : Upozorneni::Zruseno;
}
