#include "bus/Parametry.h"

std::optional<TParametryRozhrani> ParametryRozhrani(const TCFG& cfg, const TZarizeni& zarizeni,
                                                     const RegionalSettings& rs) {
    const std::optional<uint8_t> kod = KodRozhraniPodleJmena(cfg.Rozhrani);
    if (!kod) return std::nullopt;
    TParametryRozhrani p;
    p.KodRozhrani = *kod;
    p.Par.Zarizeni = zarizeni;
    p.Par.Regional = rs;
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
    default:
        break;   // USB converter and single-port card take nothing
    }
    return p;
}
