#include "bus/Ucom587.h"

#include "bus/Hodiny.h"
#include "bus/IoctlPortu.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr uint32_t VerzeCom = 300;

constexpr std::string_view VlastniTexty[] = {
    "Interface access error",          // 113
    "Library error (PurgeComm)",       // 114
    "Library error (WriteFile)",       // 115
    "Library error (ReadFile)",        // 116
    "Library error (GetCommState)",    // 117
    "Library error (SetCommState)",    // 118
    "Library error (SetCommTimeouts)", // 119
    "File access error",               // 120
};
constexpr TRozsahKodu RozsahCom{ComBaze, VlastniTexty};

struct TRychlost {
    uint32_t baud;
    speed_t konstanta;
};
constexpr TRychlost Rychlosti[] = {
    {600, B600},     {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

void Pauza1ms() {
    timespec ts{0, 1'000'000};
    nanosleep(&ts, nullptr);
}

// Errors that mean the device itself is gone, not a passing fault.
bool ZarizeniZmizelo(int e) {
    return e == EIO || e == ENXIO || e == ENODEV || e == EBADF;
}

// Parity is the one setting a pseudo-terminal cannot hold: it clears PARENB
// and refuses a later request for it with EINVAL. A set-up counts as done when
// everything else asked for is in place and the parity bits differ only
// because the device dropped them.
bool NastaveniPlati(const termios& chtene, const termios& skutecne) {
    constexpr tcflag_t Parita = PARENB | PARODD;
    if ((skutecne.c_cflag & ~Parita) != (chtene.c_cflag & ~Parita)) return false;
    if ((skutecne.c_cflag & Parita) != (chtene.c_cflag & Parita) && (skutecne.c_cflag & PARENB))
        return false;
    if (skutecne.c_iflag != chtene.c_iflag || skutecne.c_oflag != chtene.c_oflag) return false;
    if ((skutecne.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) != 0) return false;
    if (cfgetospeed(&skutecne) != cfgetospeed(&chtene)) return false;
    if (skutecne.c_cc[VMIN] != chtene.c_cc[VMIN] || skutecne.c_cc[VTIME] != chtene.c_cc[VTIME])
        return false;
    return true;
}

// Reads the port's settings, sets the line format and checks what the
// device kept. 0, 117 or 118.
uint32_t NastavPort(TDataCom& d, uint32_t baud) {
    termios t{};
    if (tcgetattr(d.Fd, &t) != 0) {
        d.Pricina.Zapamatuj(ComChybaGetState, {}, d.Cesta, errno);
        return ComChybaGetState;
    }
    if (!NastavTermios(t, baud, d.Par_Parita)) return ComChybaSetState;
    int r;
    do {
        r = tcsetattr(d.Fd, TCSANOW, &t);
    } while (r != 0 && errno == EINTR);
    const int chyba = r != 0 ? errno : 0;
    // tcsetattr succeeds when any part was carried out, and a pseudo-terminal
    // refuses a second parity request outright: judge by what the port holds.
    termios skutecne{};
    if (tcgetattr(d.Fd, &skutecne) != 0) {
        d.Pricina.Zapamatuj(ComChybaGetState, {}, d.Cesta, errno);
        return ComChybaGetState;
    }
    if (!NastaveniPlati(t, skutecne) || (chyba != 0 && chyba != EINVAL)) {
        if (chyba != 0)
            d.Pricina.Zapamatuj(ComChybaSetState, {}, d.Cesta, chyba);
        else
            d.Pricina.Zapamatuj(ComChybaSetState, {}, d.Cesta, 0, "port nepřijal formát linky");
        return ComChybaSetState;
    }
    // The read timeouts are carried by the poll in the receive loop, which
    // wakes at the first byte and ends the wait to the millisecond; VMIN/VTIME
    // 0 set above make every read return what is waiting at once.
    return KodOK;
}

uint32_t OtevriZarizeni(TDataCom& d);

const TIoctlPortu& Ioctl(const TDataCom& d) {
    return d.Par.IoctlPortu ? *d.Par.IoctlPortu : IoctlJadra();
}

std::string JmenoPortu(const TDataCom& d) {
    return "COM" + std::to_string(d.Par_COM);
}

// The kernel's RS-485 mode when the settings ask for it: the port's driver
// must take it (a board whose transceiver follows RTS needs it to talk at
// all), so a refusal fails the open with its reason. 0 or 113.
uint32_t NastavRs485(TDataCom& d) {
    const TRs485Portu r = d.Par.Zarizeni.Rs485Portu(int(d.Par_COM));
    if (!r.Zapnout) return KodOK;
    serial_rs485 s = StrukturaRs485(r);
    const std::string co = "Nelze zapnout RS-485 na portu " + JmenoPortu(d);
    if (const int e = Ioctl(d).NastavRs485(d.Fd, s)) {
        d.Pricina.Zapamatuj(ComChybaPristupu, co, d.Cesta, e);
        return ComChybaPristupu;
    }
    // The kernel writes back the mode it took; a driver may drop what it
    // cannot do.
    if (!(s.flags & SER_RS485_ENABLED)) {
        d.Pricina.Zapamatuj(ComChybaPristupu, co, d.Cesta, 0, "ovladač portu režim nepřijal");
        return ComChybaPristupu;
    }
    return KodOK;
}

// Low latency: a USB serial adapter holds received bytes up to 16 ms unless
// asked not to, which at 115200 Bd makes a transaction several times longer
// than the line needs. A port that refuses keeps working as it is.
void NastavNizkouLatenci(TDataCom& d) {
    serial_struct s{};
    if (Ioctl(d).CtiSerial(d.Fd, s) != 0) {
        d.NizkaLatence = TDataCom::Latence::Odmitnuta;
        return;
    }
    d.PuvodniPriznaky = s.flags;
    if (s.flags & ASYNC_LOW_LATENCY) {
        d.NizkaLatence = TDataCom::Latence::UzNizka;
        return;
    }
    s.flags |= ASYNC_LOW_LATENCY;
    d.NizkaLatence = Ioctl(d).NastavSerial(d.Fd, s) == 0 ? TDataCom::Latence::Zapnuta
                                                         : TDataCom::Latence::Odmitnuta;
}

// The flag as it was before the open asked for it.
void VratLatenci(TDataCom& d) {
    if (d.NizkaLatence != TDataCom::Latence::Zapnuta || d.Fd < 0) return;
    serial_struct s{};
    if (Ioctl(d).CtiSerial(d.Fd, s) == 0) {
        s.flags = (s.flags & ~ASYNC_LOW_LATENCY) | (d.PuvodniPriznaky & ASYNC_LOW_LATENCY);
        (void)Ioctl(d).NastavSerial(d.Fd, s);
    }
    d.NizkaLatence = TDataCom::Latence::Neznama;
}

// Opens the device of Par_COM exclusively. 0, 111, 113 or a set-up code.
uint32_t OtevriPort(TDataCom& d) {
    d.Otevreno = 0;
    if (d.Par_COM < 1 || d.Par_COM > 255) return ComBaze + PosunParametru;
    d.Cesta = d.Par.Zarizeni.CestaPortu(static_cast<int>(d.Par_COM));
    const uint32_t kod = OtevriZarizeni(d);
    if (kod == KodOK) d.CasSpusteni = CasOtevreni(d.Par.Regional, LocalNow());
    return kod;
}

// Gives the terminal's exclusive mode back and closes the port: the mode
// outlives this descriptor while anyone else holds the terminal open.
void ZavriZarizeni(int fd) {
    (void)ioctl(fd, TIOCNXCL);
    ::close(fd);
}

// Opens d.Cesta and sets it up with d.Baud. 0, 113 or a set-up code.
uint32_t OtevriZarizeni(TDataCom& d) {
    // No controlling terminal; non-blocking so that an open of a modem line
    // without carrier does not hang; closed on exec.
    const std::string co = "Nelze otevřít port " + JmenoPortu(d);
    int fd = ::open(d.Cesta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        d.Pricina.Zapamatuj(ComChybaPristupu, co, d.Cesta, errno);
        return ComChybaPristupu;
    }
    // No sharing: refuse a port another program holds (its lock), and only
    // then keep others out. Exclusive mode belongs to the terminal, not to
    // this descriptor: taken before the lock, a refused open would leave
    // the other program's port exclusive.
    int chyba = 0;
    if (!isatty(fd))
        chyba = errno;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        chyba = errno == EWOULDBLOCK ? EBUSY : errno; // held by another program
    if (chyba != 0) {
        d.Pricina.Zapamatuj(ComChybaPristupu, co, d.Cesta, chyba);
        ::close(fd);
        return ComChybaPristupu;
    }
    if (ioctl(fd, TIOCEXCL) != 0) {
        d.Pricina.Zapamatuj(ComChybaPristupu, co, d.Cesta, errno);
        ZavriZarizeni(fd);
        return ComChybaPristupu;
    }
    d.Fd = fd;
    uint32_t kod = NastavPort(d, d.Baud);
    if (kod == KodOK) kod = NastavRs485(d);
    if (kod != KodOK) {
        ZavriZarizeni(fd);
        d.Fd = -1;
        return kod;
    }
    NastavNizkouLatenci(d);
    // DTR and RTS on; a pseudo-terminal refuses these, and the result is not
    // needed for the line to work.
    int linky = TIOCM_DTR;
    (void)ioctl(fd, TIOCMBIS, &linky);
    linky = TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIS, &linky);
    d.Index = static_cast<uint32_t>(fd);
    d.Otevreno = 1;
    return KodOK;
}

// Sleeps for a number of microseconds.
void PauzaUs(uint64_t us) {
    timespec ts{static_cast<time_t>(us / 1'000'000u), static_cast<long>(us % 1'000'000u) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Waits until the frame has left the port. A write returns once the bytes
// are in the kernel's buffer; the reply timeout must count from the end of
// the request, and the next attempt's clearing must not cut a long frame's
// tail. Bytes still queued leave at the line's pace, so the wait for them is
// their line time at the set rate, slept rather than polled; only then
// tcdrain.
// Bounded like the write: an output queue that does not shrink for a whole
// second counts as a short write.
uint32_t CekejNaOdeslani(TDataCom& d) {
    int zbyva = 0;
    // A device that cannot tell leaves it to tcdrain alone; one that holds
    // nothing any more (a pseudo-terminal always) needs no sleep.
    if (ioctl(d.Fd, TIOCOUTQ, &zbyva) == 0 && zbyva > 0) {
        // At most 100 ms a sleep, so that a stalled port is still told within
        // about a second however long its frame.
        const uint32_t bitu = BituNaZnak(d.Par_Parita);
        auto doba_us = [&](int bajtu) {
            return std::clamp<uint64_t>(
                DobaNaLince_us(static_cast<std::size_t>(bajtu), d.Baud, bitu), 100, 100'000);
        };
        uint64_t posledni_pokrok = MonotonniMs();
        uint64_t pauza_us = doba_us(zbyva);
        for (;;) {
            PauzaUs(pauza_us);
            const int predtim = zbyva;
            if (ioctl(d.Fd, TIOCOUTQ, &zbyva) != 0 || zbyva <= 0) break;
            if (zbyva != predtim) {
                posledni_pokrok = MonotonniMs();
                pauza_us = doba_us(zbyva);
            } else if (MonotonniMs() - posledni_pokrok > 1000) {
                return KodChybaTX;
            } else {
                // Nothing left the queue (an adapter that reports late, a
                // port that stalls): wait longer each time.
                pauza_us = std::min<uint64_t>(pauza_us * 2, 100'000);
            }
        }
    }
    // The last characters in the port's own transmitter, which the queue
    // count does not include: at most a few character times.
    int r;
    do {
        r = tcdrain(d.Fd);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        if (ZarizeniZmizelo(errno)) {
            d.Ztraceno = true;
            return ComChybaZapisu;
        }
        // A device that cannot drain (ENOTTY, EINVAL) has sent what it holds.
    }
    return KodOK;
}

// One attempt's sending: clear both directions, write the whole frame and
// wait until it has left the port.
uint32_t PosliRamec(TDataCom& d, const uint8_t* ramec, std::size_t delka) {
    // Both directions in one call: whatever waits to be read or written.
    if (tcflush(d.Fd, TCIOFLUSH) != 0) {
        d.Pricina.Zapamatuj(ComChybaPurge, {}, d.Cesta, errno);
        if (ZarizeniZmizelo(errno)) d.Ztraceno = true;
        return ComChybaPurge;
    }
    std::size_t odeslano = 0;
    // Writes have no timeout of their own; a port that takes nothing for a
    // whole second with the frame unsent counts as a short write. The clock
    // is read only once the port stops taking bytes.
    uint64_t posledni_pokrok = 0;
    bool stoji = false;
    while (odeslano < delka) {
        const ssize_t n = ::write(d.Fd, ramec + odeslano, delka - odeslano);
        if (n > 0) {
            odeslano += static_cast<std::size_t>(n);
            stoji = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            d.Pricina.Zapamatuj(ComChybaZapisu, {}, d.Cesta, errno);
            if (ZarizeniZmizelo(errno)) d.Ztraceno = true;
            return ComChybaZapisu;
        }
        const uint64_t ted_ms = MonotonniMs();
        if (!stoji) {
            stoji = true;
            posledni_pokrok = ted_ms;
        } else if (ted_ms - posledni_pokrok > 1000) {
            break;
        }
        // Woken as soon as the port takes bytes again.
        pollfd p{d.Fd, POLLOUT, 0};
        (void)poll(&p, 1, 100);
    }
    if (odeslano < delka) return KodChybaTX;
    return CekejNaOdeslani(d);
}

// One attempt's receiving: hunt for the reply until complete or timed out.
// ted_us: the monotonic clock as the wait starts; on return its last reading,
// taken once the wait ended.
uint32_t PrijmiOdpoved(TDataCom& d, const uint8_t* request, uint8_t* odpoved, uint64_t& ted_us) {
    TLovecOdpovedi lovec;
    lovec.Zacni(request, odpoved);
    bool chyba_cteni = false;
    int chyba = 0; // the read's error number, 0: the device hung up
    uint8_t buf[VelikostBufferu];
    // The reply time is over once the whole milliseconds since the start
    // exceed Timeout.
    const uint64_t konec_us = ted_us + (static_cast<uint64_t>(d.Timeout) + 1) * 1000u;
    while (ted_us < konec_us && !lovec.Hotovo()) {
        // Sleep until something can be read or the reply time is over, and
        // take all that waits: the first byte still starts the hunt at once.
        // Not in 1 ms steps: a timer that short is rearmed on every wait and
        // costs each transaction more than its reads do. At most 100 ms at a
        // time, since the kernel lets a wait overrun by a thousandth of its
        // length: the end of a long reply time stays within a millisecond.
        const uint64_t cekani_ms = std::min<uint64_t>((konec_us - ted_us + 999) / 1000, 100);
        pollfd p{d.Fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(cekani_ms));
        if (r > 0) {
            if (p.revents & POLLIN) {
                const ssize_t n = ::read(d.Fd, buf, sizeof buf);
                if (n > 0) {
                    for (ssize_t i = 0; i < n && !lovec.Vloz(buf[i]); ++i) {
                    }
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK)) {
                    // Readable yet nothing came: the device hung up.
                    if (n < 0) chyba = errno;
                    if (n == 0 || ZarizeniZmizelo(errno)) d.Ztraceno = true;
                    chyba_cteni = true;
                    Pauza1ms();
                }
            } else if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
                // A vanished device reports at once: pause 1 ms rather than
                // spin.
                d.Ztraceno = true;
                chyba_cteni = true;
                Pauza1ms();
            }
        } else if (r < 0 && errno != EINTR) {
            chyba = errno;
            chyba_cteni = true;
            Pauza1ms();
        }
        ted_us = MonotonniUs();
    }
    uint32_t kod = KodOK;
    if (chyba_cteni) {
        kod = ComChybaCteni;
        d.Pricina.Zapamatuj(ComChybaCteni, {}, d.Cesta, chyba,
                            chyba ? std::string() : "zařízení zmizelo");
    } else if (ted_us >= konec_us) {
        kod = KodBezOdpovedi;
    } else {
        kod = KontrolaOdpovedi(odpoved, lovec.Delka);
    }
    if (kod != KodOK) std::memset(odpoved, 0, MaxDelkaRamce);
    return kod;
}

// The end of an exchange, from one reading of the monotonic clock (ted_us):
// its monotonic time for the gap, and its time of day from the transaction's
// start stamp (the same value as CasDneMs without reading the wall clock).
void ZapisKonecVymeny(TDataCom& d, uint64_t ted_us) {
    d.KonecVymeny_ms = ted_us / 1000u;
    const uint64_t ms = (ted_us - d.Zacatek_us) / 1000u;
    d.CasPredchozi = static_cast<uint32_t>((d.Diag_AktualniZ.Znacka + ms) % MsZaDen);
}

// A device that went away may be back under its name (an adapter plugged in
// again): it is opened again at the first transaction, then after waits that
// grow from the reply timeout to kNejdelsiOdkladOtevreni_ms. Between the tries
// a transaction waits out the reply timeout as a silent module would, so a
// dead port neither spins the polling thread nor asks udev for the device
// dozens of times a second.
void ZkusZnovuOtevrit(TDataCom& d) {
    const uint64_t ted = MonotonniMs();
    if (ted >= d.DalsiOtevreni_ms) {
        // A new device under the name: its latency is asked for again.
        d.NizkaLatence = TDataCom::Latence::Neznama;
        if (d.Fd >= 0) ZavriZarizeni(d.Fd);
        d.Fd = -1;
        d.Index = 0;
        if (OtevriZarizeni(d) == KodOK) {
            d.Ztraceno = false;
            d.OdkladOtevreni_ms = 0;
            d.DalsiOtevreni_ms = 0;
            return;
        }
        d.OdkladOtevreni_ms = std::clamp(d.OdkladOtevreni_ms * 2, std::max<uint32_t>(d.Timeout, 1),
                                         std::max(d.Timeout, kNejdelsiOdkladOtevreni_ms));
        d.DalsiOtevreni_ms = MonotonniMs() + d.OdkladOtevreni_ms;
    }
    const uint64_t konec = ted + d.Timeout;
    while (MonotonniMs() < konec) {
        const uint64_t zbyva = konec - MonotonniMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(zbyva, 50)));
    }
}

// One transaction, its journal entry opened: the attempts, then the entry
// closed. The code goes to *kod and is returned.
uint32_t Transakce(TDataCom& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                   uint32_t* kod_out) {
    if (d.Ztraceno) ZkusZnovuOtevrit(d);
    uint8_t pozadavek[MaxDelkaRamce];
    std::memcpy(pozadavek, request, MaxDelkaRamce);
    uint8_t ramec[MaxDelkaRamce + 2];
    const std::size_t delka = SestavPozadavek(pozadavek, ramec);
    uint8_t odpoved[MaxDelkaRamce];
    uint32_t pokusu = 0;
    uint32_t kod = KodOK;
    uint32_t status_modulu = 0;
    // The clock is read once after the send and once as the reply wait ends;
    // the ends of the exchange and the transaction's duration come from those
    // readings.
    uint64_t ted_us = 0;
    do {
        // The least gap after the previous exchange.
        while (d.Par_Prodleva != 0 && MonotonniMs() - d.KonecVymeny_ms < d.Par_Prodleva)
            Pauza1ms();
        // A port that could not be opened again fails like the clearing of a
        // dead port does.
        kod = d.Fd >= 0 ? PosliRamec(d, ramec, delka) : ComChybaPurge;
        if (d.Fd < 0 && d.Pricina.Kod == ComChybaPristupu) {
            // The device is gone: the failed reopening's reason explains it.
            d.Pricina.Kod = ComChybaPurge;
            d.Pricina.Co.clear();
        }
        ted_us = MonotonniUs();
        ZapisKonecVymeny(d, ted_us);
        if (kod == KodOK) kod = PrijmiOdpoved(d, pozadavek, odpoved, ted_us);
        if (kod == KodOK) {
            status_modulu = odpoved[3];
            // Data bytes 0..259 of the reply; a 0xCE reply's rest stays out.
            std::memcpy(reply, odpoved + 4, 260);
            ZapisKonecVymeny(d, ted_us);
        } else {
            status_modulu = 0;
            std::memset(reply, 0, VelikostBufferu);
        }
        ++pokusu;
    } while (DalsiPokus(kod, pokusu, d.Opakovani));
    const uint32_t doba = DobaOdZacatku(d, ted_us);
    ZurnalUkonci(d, kod, status_modulu, pokusu - 1, doba, doba, reply);
    *status = status_modulu;
    *kod_out = kod;
    return kod;
}

// The serial driver as the skeleton takes it.
struct TCom {
    using TData = TDataCom;
    static constexpr uint32_t Verze = VerzeCom;
    static constexpr TRozsahKodu Rozsah = RozsahCom;
    // A fault while the port is being opened reads as the port not opening.
    static constexpr uint32_t KodPoruchy = ComChybaPristupu;

    static bool PlatnaRychlost(uint32_t baud) { return PlatnaRychlostCom(baud); }
    static void Nacti(TDataCom& d, const TPar& par) {
        d.Par_COM = par.Slot[0];
        d.Par_Parita = par.Slot[1];
        d.Par_Prodleva = par.Slot[2];
    }
    static uint32_t Otevri(TDataCom& d) { return OtevriPort(d); }
    static void Uvolni(TDataCom& d) {
        if (d.Fd >= 0) ZavriZarizeni(d.Fd);
        d.Fd = -1;
    }
    static uint32_t Nastav(TDataCom& d) {
        if (d.Otevreno != 1 || d.Fd < 0) return ComChybaGetState;
        return NastavPort(d, d.Baud);
    }
    static uint32_t Prenos(TDataCom& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                           uint32_t* kod) {
        return Transakce(d, request, reply, status, kod);
    }
    static void Zavri(TDataCom& d) {
        VratLatenci(d);
        if (d.Otevreno == 1 && d.Fd >= 0) ZavriZarizeni(d.Fd);
        d.Fd = -1;
        d.Index = 0;
        d.TypFW = PrazdnyText16();
        d.Otevreno = 0;
    }
};

} // namespace

uint32_t BituNaZnak(uint32_t parita) {
    return parita == 3 ? 11u : 12u;
}

uint64_t DobaNaLince_us(std::size_t znaku, uint32_t baud, uint32_t bitu_na_znak) {
    if (baud == 0) return 0;
    const uint64_t bitu = static_cast<uint64_t>(znaku) * bitu_na_znak * 1'000'000u;
    return (bitu + baud - 1) / baud;
}

bool PlatnaRychlostCom(uint32_t baud) {
    return std::any_of(std::begin(Rychlosti), std::end(Rychlosti),
                       [&](const TRychlost& r) { return r.baud == baud; });
}

bool NastavTermios(termios& t, uint32_t baud, uint32_t parita) {
    const TRychlost* r = std::find_if(std::begin(Rychlosti), std::end(Rychlosti),
                                      [&](const TRychlost& x) { return x.baud == baud; });
    if (r == std::end(Rychlosti)) return false;
    // Every field set explicitly: binary, no translation, no echo, no signals,
    // no flow control of any kind, parity not checked on reception.
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag = CS8 | CSTOPB | CREAD | CLOCAL;
    if (parita == 2)
        t.c_cflag |= PARENB | PARODD;
    else if (parita != 3)
        t.c_cflag |= PARENB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, r->konstanta);
    cfsetospeed(&t, r->konstanta);
    return true;
}

const TOvladac OvladacUcom587 = Ovladac<TCom>();
