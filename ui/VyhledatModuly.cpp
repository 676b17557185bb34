#include "ui/VyhledatModuly.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "bus/Parametry.h"
#include "ui/Ovladace.h"
#include "ui/Texty.h"

namespace {
enum Sloupec { SloupecAdresa = 0, SloupecStatus, SloupecData, SloupecVysledek, PocetSloupcu };

QSpinBox* Pole(const char* jmeno, int hodnota, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(jmeno));
    s->setRange(0, 255);
    s->setValue(hodnota);
    return s;
}
} // namespace

VyhledatModuly::VyhledatModuly(const TCFG& cfg, const TZarizeni& zarizeni, RegionalSettings rs,
                               QWidget* parent)
    : QDialog(parent), m_cfg(cfg), m_zarizeni(zarizeni), m_rs(std::move(rs)) {
    setObjectName("FormVyhledatModuly");
    setWindowTitle(tr("Vyhledat moduly"));

    m_od = Pole("SpinOd", 0, this);
    m_do = Pole("SpinDo", 255, this);
    m_perifPole = Pole("SpinPerif", 0, this);
    auto* rozsah = new QFormLayout;
    rozsah->addRow(tr("Od adresy"), m_od);
    rozsah->addRow(tr("Do adresy"), m_do);
    rozsah->addRow(tr("Periferie"), m_perifPole);

    auto* popis = new QLabel(
        tr("Každá adresa se přečte jednou s rozhraním a parametry linky úlohy (%1, %2 Bd, "
           "timeout %3 ms).")
            .arg(Q(cfg.Rozhrani))
            .arg(cfg.RS485_Baud)
            .arg(cfg.RS485_Timeout),
        this);
    popis->setWordWrap(true);
    popis->setTextFormat(Qt::PlainText);

    m_progres = new QProgressBar(this);
    m_progres->setObjectName("ProgressBar1");
    m_progres->setRange(0, 256);
    m_progres->setValue(0);

    m_seznam = SeznamDialogu("SeznamModulu",
                             {tr("Adresa"), tr("Status"), tr("Data"), tr("Výsledek")}, this);
    m_seznam->setSelectionMode(QAbstractItemView::NoSelection);

    m_zprava = ZpravaDialogu(this);

    m_hledat = new QPushButton(tr("Hledat"), this);
    m_hledat->setObjectName("ButtonHledat");
    m_tlacitkoZrusit = new QPushButton(tr("Zrušit"), this);
    m_tlacitkoZrusit->setObjectName("ButtonZrusit");
    m_tlacitkoZrusit->setEnabled(false);
    m_pridat = new QPushButton(tr("Přidat jako kanály"), this);
    m_pridat->setObjectName("ButtonPridat");
    m_pridat->setEnabled(false);
    auto* zavrit = new QPushButton(tr("Zavřít"), this);
    zavrit->setObjectName("ButtonZavrit");
    connect(m_hledat, &QPushButton::clicked, this, &VyhledatModuly::Hledej);
    connect(m_tlacitkoZrusit, &QPushButton::clicked, this, &VyhledatModuly::Zrus);
    connect(m_pridat, &QPushButton::clicked, this, &QDialog::accept);
    connect(zavrit, &QPushButton::clicked, this, &VyhledatModuly::reject);

    auto* tlacitka = new QHBoxLayout;
    tlacitka->addWidget(m_hledat);
    tlacitka->addWidget(m_tlacitkoZrusit);
    tlacitka->addStretch();
    tlacitka->addWidget(m_pridat);
    tlacitka->addWidget(zavrit);
    auto* l = new QVBoxLayout(this);
    l->addWidget(popis);
    l->addLayout(rozsah);
    l->addWidget(m_progres);
    l->addWidget(m_seznam, 1);
    l->addWidget(m_zprava);
    l->addLayout(tlacitka);
    resize(520, 460);

    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &VyhledatModuly::Prevezmi);
}

VyhledatModuly::~VyhledatModuly() {
    m_zrusit.store(true);
    if (m_vlakno.joinable()) m_vlakno.join();
}

void VyhledatModuly::Hledej() {
    if (Bezi()) return;
    if (m_vlakno.joinable()) m_vlakno.join();
    const int od = m_od->value(), po = m_do->value();
    if (od > po) {
        m_zprava->setText(tr("Adresa „od“ je větší než „do“."));
        return;
    }
    m_perif = uint8_t(m_perifPole->value());
    m_nalezene.clear();
    m_nove.clear();
    m_chyba.clear();
    m_seznam->setRowCount(0);
    m_zrusit.store(false);
    m_hotovo.store(false);
    m_prubeh.store(0);
    m_celkem.store(uint32_t(po - od + 1));
    m_progres->setRange(0, po - od + 1);
    m_progres->setValue(0);
    m_zprava->setText(tr("Probíhá hledání ..."));
    m_hledat->setEnabled(false);
    m_pridat->setEnabled(false);
    m_tlacitkoZrusit->setEnabled(true);
    m_od->setEnabled(false);
    m_do->setEnabled(false);
    m_perifPole->setEnabled(false);

    // The open may wait for a converter and every silent address for its
    // timeout: all of it on a thread of its own, the window stays live.
    m_vlakno = std::thread([this, od, po, perif = m_perif] {
        uint8_t druh = 0xFF;
        HNDL h = nullptr;
        std::string detail;
        if (OtevriRozhraniUlohy(m_cfg, m_zarizeni, m_rs, druh, h, detail) != KodOK) {
            std::lock_guard<std::mutex> l(m_zamek);
            m_chyba = detail;
        } else {
            m_druh.store(druh);
            VyhledejModuly(druh, h, uint8_t(od), uint8_t(po), perif,
                           [this](uint32_t n, uint32_t, const TOdpovedModulu* m) {
                               if (m) {
                                   std::lock_guard<std::mutex> l(m_zamek);
                                   m_nove.push_back(*m);
                               }
                               m_prubeh.store(n);
                               return !m_zrusit.load();
                           });
            ZavriRozhrani(druh, &h);
        }
        m_hotovo.store(true);
    });
    m_timer->start();
}

void VyhledatModuly::Zrus() {
    if (!Bezi()) return;
    m_zrusit.store(true);
    m_zprava->setText(tr("Hledání se ukončuje ..."));
}

void VyhledatModuly::reject() {
    // Closing during a scan cancels it first; the thread ends within one
    // address.
    if (Bezi()) {
        Zrus();
        m_vlakno.join();
        Prevezmi();
    }
    QDialog::reject();
}

void VyhledatModuly::Zobraz(const TOdpovedModulu& m) {
    const int r = m_seznam->rowCount();
    m_seznam->insertRow(r);
    auto* adresa = new QTableWidgetItem(QString::number(m.Adresa));
    // Ticked for adding: every module that answered is on the line.
    adresa->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    adresa->setCheckState(Qt::Checked);
    m_seznam->setItem(r, SloupecAdresa, adresa);
    m_seznam->setItem(
        r, SloupecStatus,
        new QTableWidgetItem(
            QStringLiteral("%1").arg(m.StatusModulu, 2, 16, QLatin1Char('0')).toUpper()));
    m_seznam->setItem(r, SloupecData, new QTableWidgetItem(Q(HexBajty(m.Data.data(), 4))));
    QString vysledek = m.Kod == 0 ? tr("odpověděl") : Q(DetailChyby(m_druh.load(), m.Kod, nullptr));
    m_seznam->setItem(r, SloupecVysledek, new QTableWidgetItem(vysledek));
}

void VyhledatModuly::Prevezmi() {
    std::vector<TOdpovedModulu> nove;
    std::string chyba;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        nove.swap(m_nove);
        chyba = m_chyba;
    }
    for (const TOdpovedModulu& m : nove) {
        m_nalezene.push_back(m);
        Zobraz(m);
    }
    m_progres->setValue(int(m_prubeh.load()));
    if (m_hotovo.load() && m_vlakno.joinable()) {
        m_vlakno.join();
        if (!chyba.empty())
            m_zprava->setText(tr("Rozhraní nelze otevřít: %1").arg(Q(chyba)));
        else
            Skonci();
        m_timer->stop();
        m_hledat->setEnabled(true);
        m_tlacitkoZrusit->setEnabled(false);
        m_od->setEnabled(true);
        m_do->setEnabled(true);
        m_perifPole->setEnabled(true);
        emit Dokonceno();
    }
}

void VyhledatModuly::Skonci() {
    const uint32_t prohledano = m_prubeh.load();
    QString t =
        m_zrusit.load() ? tr("Hledání zrušeno po %1 adresách. ").arg(prohledano) : QString();
    if (m_nalezene.empty())
        t += tr("Žádný modul neodpověděl.");
    else
        t += tr("Odpovědělo modulů: %1.").arg(m_nalezene.size());
    m_zprava->setText(t);
    m_pridat->setEnabled(!m_nalezene.empty());
}

std::vector<TOdpovedModulu> VyhledatModuly::Vybrane() const {
    std::vector<TOdpovedModulu> v;
    for (int r = 0; r < m_seznam->rowCount() && r < int(m_nalezene.size()); ++r)
        if (m_seznam->item(r, SloupecAdresa)->checkState() == Qt::Checked)
            v.push_back(m_nalezene[size_t(r)]);
    return v;
}

QString VyhledatModuly::Zprava() const {
    return m_zprava->text();
}
