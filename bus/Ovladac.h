#pragma once
// What a bus driver is made of: the operation table the dispatcher calls, the
// open parameter block, the common head of every driver's state, and the
// skeleton that turns a driver's description into its table, so that the
// argument checks, the open's allocation and clean-up, and the transaction's
// preamble are written once for every driver. Standard C++ only.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "bus/Kody.h"
#include "bus/Ramec.h"
#include "bus/Zurnal.h"
#include "task/Regional.h"
#include "task/Zarizeni.h"

class TIoctlPortu;

// Open parameter block: 16 slots whose meaning depends on the interface kind.
//   kind 0 serial port:   slot 0 port number 1..255, slot 1 parity mode, slot 2 least gap ms
//   kind 1 USB converter: slot 0 detection mode, slot 1 serial number, slot 2 reply wait ms
//   kind 2 LAN converter: slot 0 refers to Adresa, slot 1 UDP port, slot 2 reply wait ms
//   kind 3 PCI single:    slot 0 detection mode, slot 1 PCI bus, slot 2 PCI slot
//   kind 4 PCI four-port: slot 0 detection mode, 1 PCI bus, 2 PCI slot, 3 port 0..3
struct TPar {
    std::array<uint32_t, 16> Slot{};
    // The LAN converter's address text, which slot 0 refers to.
    std::string Adresa;
    // COM device paths and library files of this computer.
    TZarizeni Zarizeni;
    // How the journal writes its date and time texts.
    RegionalSettings Regional;
    // The kernel calls of a serial port's RS-485 mode and latency; nullptr:
    // the kernel's own (tests hand in a recorder).
    const TIoctlPortu* IoctlPortu = nullptr;
};

// The head every driver's TData begins with, the fields every TData has, and
// the diagnostic block. A driver's TData derives from it and adds its own.
struct TDataZaklad {
    uint32_t VerzeDLL = 0;
    uint32_t Index = 0;
    uint32_t Baud = 9600;
    uint32_t Timeout = 200;
    uint32_t Opakovani = 2;
    TPole16 TypFW = PrazdnyText16();
    TPole16 TypFPGA = PrazdnyText16();
    TPole16 TypKarty = PrazdnyText16();
    TPole16 VyrCislo = PrazdnyText16();
    const void* Handle = nullptr; // the state itself once open
    uint32_t Otevreno = 0;
    uint32_t Status = 0;
    std::string CasSpusteni;
    TPar Par;

    uint32_t Diag_CelkemSend = 0;
    uint32_t Diag_SendSek = 0;
    uint32_t Diag_SendSek1 = 0;
    uint32_t Diag_CelkemChyb = 0;
    double Diag_Chybovost = 0.0;
    TZprava Diag_AktualniZ;
    TZurnal Diag_PosledniZ;
    TZurnal Diag_ChyboveZ;

    // Monotonic start of the transaction under way, in us (not journalled).
    uint64_t Zacatek_us = 0;
    // The cause of the last failure, when the driver knows more than its
    // code; cleared as each transaction starts.
    TPricina Pricina;
    // The journal's texts of the current second (not journalled).
    TTextySekundy TextySekundy;
};

// The line settings every driver takes once the rate is known to be good:
// a timeout of 1..10000 ms and at most 15 repeats. Stores all three and
// returns 0, or returns KodChybaTimeout and keeps the state as it was.
inline uint32_t NastavLinku(TDataZaklad& d, uint32_t baud, uint32_t timeout_ms,
                            uint32_t opakovani) {
    if (timeout_ms < 1 || timeout_ms > 10000 || opakovani > 15) return KodChybaTimeout;
    d.Baud = baud;
    d.Timeout = timeout_ms;
    d.Opakovani = opakovani;
    return KodOK;
}

// Opaque reference to one open driver state; nullptr when not open.
using HNDL = void*;

// The five operations every driver offers, and read access to its journal.
// Pointer arguments, so that a missing one can be told apart and rejected
// with the driver's code.
struct TOvladac {
    // Creates the state and opens the line; on failure *h is nullptr.
    // pricina may be nullptr; a failed open leaves what it knows of its
    // cause there, since a nil handle keeps nothing.
    uint32_t (*Otevri)(HNDL* h, const TPar& par, TPricina* pricina);
    uint32_t (*Nastav)(HNDL h, uint32_t baud, uint32_t timeout_ms, uint32_t opakovani);
    // request: 1101 bytes, the driver works on its own copy; reply: 1101 bytes.
    // Stores the transaction's code in *kod once the arguments are accepted;
    // returns that code or 0 as the driver does, or its rejection code.
    uint32_t (*Prenos)(HNDL h, const uint8_t* request, uint8_t* reply, uint32_t* status,
                       uint32_t* kod);
    // Closes the line, destroys the state and sets *h to nullptr.
    uint32_t (*Zavri)(HNDL* h);
    std::string (*TextKodu)(uint32_t kod);
    // The common part of the state behind h (counters, journal), read-only;
    // nullptr for a nil handle. For diagnostics such as qxlog read.
    const TDataZaklad* (*Diagnostika)(HNDL h);
};

// ---------------------------------------------------------------------------
// The skeleton
//
// A driver describes itself in a struct D and defines its table as
//   const TOvladac OvladacXyz = Ovladac<D>();
// D holds:
//   using TData = ...;                   its state, derived from TDataZaklad
//   static constexpr uint32_t Verze;     VerzeDLL of the state
//   static constexpr TRozsahKodu Rozsah; its codes; base + 12 answers a nil
//                                        handle, + 11 a missing argument and
//                                        + 10 a state that cannot be made
//   static bool PlatnaRychlost(uint32_t baud);
//   static void Nacti(TData&, const TPar&);   the slots into its own fields
//   static uint32_t Otevri(TData&);      opens the line of a made state
//   static void Uvolni(TData&);          gives back what a failed or broken
//                                        open holds (device, library)
//   static uint32_t Prenos(TData&, const uint8_t* request, uint8_t* reply,
//                          uint32_t* status, uint32_t* kod);
//                                        the transaction, its journal entry
//                                        already opened
//   static void Zavri(TData&);           closes the line; the state goes next
// and when it needs them:
//   static uint32_t Kontrola(const TPar&, TPricina*);  refuses a block before
//                                        any state is made
//   static uint32_t Nastav(TData&);      applies line settings already stored
//   static constexpr uint32_t KodPoruchy; what a fault inside Otevri reports
//                                        (base + 10 when not given)
//   static constexpr bool StavPoChybe;   a failed open keeps its state behind
//                                        the handle with its code in Status,
//                                        for the caller to read and close
namespace Kostra {

template <class D> typename D::TData* Stav(HNDL h) {
    return static_cast<typename D::TData*>(h);
}

template <class D> constexpr uint32_t KodPoruchy() {
    if constexpr (requires { D::KodPoruchy; })
        return D::KodPoruchy;
    else
        return D::Rozsah.Baze + PosunPameti;
}

template <class D> constexpr bool StavPoChybe() {
    if constexpr (requires { D::StavPoChybe; })
        return D::StavPoChybe;
    else
        return false;
}

// The state is made whole, line open, before the handle is handed out; a
// fault on the way (an allocation, a library call) gives back what was taken
// and leaves the handle nil.
template <class D> uint32_t Otevri(HNDL* h, const TPar& par, TPricina* pricina) {
    using TData = typename D::TData;
    if (h == nullptr) return D::Rozsah.Baze + PosunHandle;
    if constexpr (requires { D::Kontrola(par, pricina); }) {
        if (const uint32_t kod = D::Kontrola(par, pricina)) {
            *h = nullptr;
            return kod;
        }
    }
    TData* d = nullptr;
    try {
        d = new TData;
        d->VerzeDLL = D::Verze;
        d->Par = par;
        D::Nacti(*d, par);
    } catch (...) {
        delete d;
        *h = nullptr;
        return D::Rozsah.Baze + PosunPameti;
    }
    uint32_t kod = KodOK;
    bool porucha = false;
    try {
        kod = D::Otevri(*d);
    } catch (...) {
        kod = KodPoruchy<D>();
        porucha = true;
    }
    if (kod == KodOK) {
        d->Handle = d;
        d->Status = KodOK;
        *h = d;
        return KodOK;
    }
    if (pricina != nullptr) {
        // Copied first, then moved in: without memory the caller keeps its
        // own record whole rather than half of this one.
        try {
            TPricina kopie = d->Pricina;
            *pricina = std::move(kopie);
        } catch (...) {
        }
    }
    if (porucha || !StavPoChybe<D>()) {
        D::Uvolni(*d);
        delete d;
        *h = nullptr;
        return kod;
    }
    d->Status = kod;
    *h = d;
    return kod;
}

template <class D> uint32_t Nastav(HNDL h, uint32_t baud, uint32_t timeout_ms, uint32_t opakovani) {
    if (h == nullptr) return D::Rozsah.Baze + PosunHandle;
    if (!D::PlatnaRychlost(baud)) return KodChybaBaud;
    typename D::TData& d = *Stav<D>(h);
    if (const uint32_t kod = NastavLinku(d, baud, timeout_ms, opakovani)) return kod;
    if constexpr (requires { D::Nastav(d); })
        return D::Nastav(d);
    else
        return KodOK;
}

// The preamble of every transaction: the arguments checked, the journal
// entry opened (numbered, stamped, the request's bytes 0..7 kept). Only the
// texts of the journal and of a cause allocate; without memory the
// transaction ends with the driver's code for it and nothing of a reply.
template <class D>
uint32_t Prenos(HNDL h, const uint8_t* request, uint8_t* reply, uint32_t* status, uint32_t* kod) {
    if (h == nullptr) return D::Rozsah.Baze + PosunHandle;
    if (request == nullptr || reply == nullptr || status == nullptr || kod == nullptr)
        return D::Rozsah.Baze + PosunParametru;
    typename D::TData& d = *Stav<D>(h);
    try {
        ZurnalZacni(d, request);
        return D::Prenos(d, request, reply, status, kod);
    } catch (...) {
        std::memset(reply, 0, VelikostBufferu);
        *status = 0;
        *kod = D::Rozsah.Baze + PosunPameti;
        return *kod;
    }
}

template <class D> uint32_t Zavri(HNDL* h) {
    if (h == nullptr || *h == nullptr) return D::Rozsah.Baze + PosunHandle;
    typename D::TData* d = Stav<D>(*h);
    D::Zavri(*d);
    delete d;
    *h = nullptr;
    return KodOK;
}

template <class D> std::string TextKodu(uint32_t kod) {
    return TextKoduOvladace(D::Rozsah, kod);
}

template <class D> const TDataZaklad* Diagnostika(HNDL h) {
    return h != nullptr ? Stav<D>(h) : nullptr;
}

} // namespace Kostra

// The operation table of the driver that D describes.
template <class D> constexpr TOvladac Ovladac() {
    return {Kostra::Otevri<D>, Kostra::Nastav<D>,   Kostra::Prenos<D>,
            Kostra::Zavri<D>,  Kostra::TextKodu<D>, Kostra::Diagnostika<D>};
}
