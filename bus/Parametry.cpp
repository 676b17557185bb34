/*
 * Turns a task's configuration into the dispatcher's open parameter block and opens the interface
 * the way a run does. ParametryRozhrani picks the interface kind from its name and fills the slots
 * that kind reads. OtevriRozhraniUlohy opens with that block, then applies the configured rate,
 * timeout and repeats. On any failure it writes a detail text, closes whatever handle is left, and
 * returns the code with h nil.
 */
#include "bus/Parametry.h"

std::optional<TParametryRozhrani> ParametryRozhrani(const TCFG& cfg, const TZarizeni& zarizeni,
                                                    const RegionalSettings& rs) {
    const std::optional<uint8_t> kod = KodRozhraniPodleJmena(cfg.Rozhrani);
    if (!kod) return std::nullopt;
    TParametryRozhrani p;
    p.KodRozhrani = *kod;
    p.Par.Zarizeni = zarizeni;
    p.Par.Regional = rs;
    // Signed configuration values are cast as they are, so a negative one wraps: -1 becomes
    // 4294967295.
    auto slot = [](int32_t v) { return static_cast<uint32_t>(v); };
    switch (*kod) {
    case 0:
        // Parity mode 0 (even) and no gap: what a measurement run uses.
        p.Par.Slot[0] = slot(cfg.COMx_Port);
        break;
    case 2:
        p.Par.Adresa = cfg.QX3870U_IP;
        p.Par.Slot[1] = slot(cfg.QX3870U_Port);
        p.Par.Slot[2] = slot(cfg.QX3870U_Timeout);
        break;
    case 4:
        p.Par.Slot[0] = slot(cfg.PCI3890U_Vyber);
        p.Par.Slot[1] = slot(cfg.PCI3890U_BUS);
        p.Par.Slot[2] = slot(cfg.PCI3890U_SLOT);
        p.Par.Slot[3] = slot(cfg.PCI3890U_EUART);
        break;
    case KodModbusRTU:
        p.Par.Slot[0] = slot(cfg.COMx_Port);
        // The slot holds the first character's byte, so "N" gives the code of 'N'; an empty
        // setting gives 'E'.
        p.Par.Slot[1] = cfg.Parita.empty() ? uint32_t('E') : uint32_t(uint8_t(cfg.Parita[0]));
        p.Par.Slot[2] = slot(cfg.StopBity);
        break;
    case KodModbusTCP:
        p.Par.Adresa = cfg.QX3870U_IP;
        p.Par.Slot[1] = slot(cfg.TCP_Port);
        p.Par.Slot[2] = slot(cfg.QX3870U_Timeout);
        break;
    default:
        break; // USB converter and single-port card take nothing
    }
    return p;
}

uint32_t OtevriRozhraniUlohy(const TCFG& cfg, const TZarizeni& zarizeni, const RegionalSettings& rs,
                             uint8_t& druh, HNDL& h, std::string& detail) {
    h = nullptr;
    const std::optional<TParametryRozhrani> p = ParametryRozhrani(cfg, zarizeni, rs);
    if (!p) {
        detail = "Neznámý typ rozhraní";
        return KodChybaPameti;
    }
    druh = p->KodRozhrani;
    TPricina pricina;
    // The driver's cause lands in pricina, so the detail can name the device and the system's
    // reason.
    uint32_t kod = OtevriRozhrani(druh, &h, p->Par, &pricina);
    if (kod != KodOK) {
        detail = DetailChybyRozhrani(druh, h, kod, &pricina);
        // A card driver keeps its state after a failed open.
        if (h != nullptr) ZavriRozhrani(druh, &h);
        h = nullptr;
        return kod;
    }
    kod = NastavRozhrani(druh, h, uint32_t(cfg.RS485_Baud), uint32_t(cfg.RS485_Timeout),
                         uint32_t(cfg.RS485_Opakovani));
    if (kod != KodOK) {
        // No cause record is passed here, so the detail rests on the code and the open handle
        // alone.
        detail = DetailChybyRozhrani(druh, h, kod);
        ZavriRozhrani(druh, &h);
        h = nullptr;
    }
    return kod;
}
