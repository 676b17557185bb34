#!/usr/bin/python3
"""A Modbus device for tests, benchmarks and demonstrations, on loopback only.

pymodbus (python3-pymodbus) serves unit 1 with known values: Modbus TCP, or
with --rtu RTU frames on a TCP socket that socat joins to a pseudo-terminal.
Units other than 1 stay silent. With --vadne-crc a responder of our own
answers every RTU request with the right reply and a wrong CRC, which
pymodbus cannot be made to do.

The first line on standard output is the TCP port it listens on.

Unit 1:
  holding registers 0..199 (200 and above answer exception 2):
     0: 1234           uint16
     1: 0xFF85         int16 -123
     2, 3: 0x0001 0xE240   uint32 123456, ABCD
     4, 5: 0xE240 0x0001   uint32 123456, CDAB
     6, 7: 0xFFFE 0x1DC0   int32 -123456, ABCD
     8, 9: 0x4060 0x0000   float32 3.5, ABCD
    10, 11: 0x0000 0xBFA0  float32 -1.25, CDAB
    12: 0x00F0         bool with mask 0xF0, shift 4 = 15
    100..199: 1000 + (n - 100)
  input registers 0..9: 4321 + n
  coils 0..9: 1, 0, 1, 0, ...; discrete inputs 0..9: 0, 1, 0, 1, ...
"""

import argparse
import asyncio
import socket
import struct
import sys

DRZENE = [0] * 200
DRZENE[0:13] = [1234, 0xFF85, 0x0001, 0xE240, 0xE240, 0x0001, 0xFFFE, 0x1DC0,
                0x4060, 0x0000, 0x0000, 0xBFA0, 0x00F0]
for n in range(100, 200):
    DRZENE[n] = 1000 + (n - 100)
VSTUPNI = [4321 + n for n in range(10)]
CIVKY = [n % 2 == 0 for n in range(10)]
VSTUPY = [n % 2 == 1 for n in range(10)]


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def odpoved_rtu(req):
    """The RTU reply frame to a read request of unit 1, with its CRC."""
    jednotka, funkce, start, pocet = struct.unpack(">BBHH", req[:6])
    if funkce in (3, 4):
        zdroj = DRZENE if funkce == 3 else VSTUPNI
        if start + pocet > len(zdroj):
            pdu = bytes([jednotka, funkce | 0x80, 2])
        else:
            data = b"".join(struct.pack(">H", v) for v in zdroj[start:start + pocet])
            pdu = bytes([jednotka, funkce, len(data)]) + data
    else:
        zdroj = CIVKY if funkce == 1 else VSTUPY
        bity = zdroj[start:start + pocet]
        data = bytearray((pocet + 7) // 8)
        for i, b in enumerate(bity):
            if b:
                data[i // 8] |= 1 << (i % 8)
        pdu = bytes([jednotka, funkce, len(data)]) + bytes(data)
    crc = crc16(pdu)
    return pdu + bytes([crc & 0xFF, crc >> 8])


def vadne_crc(port):
    """Answers every 8-byte RTU request of unit 1 with a wrong CRC."""
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(1)
    print(srv.getsockname()[1], flush=True)
    while True:
        spojeni, _ = srv.accept()
        buf = b""
        while True:
            kus = spojeni.recv(256)
            if not kus:
                break
            buf += kus
            while len(buf) >= 8:
                req, buf = buf[:8], buf[8:]
                if req[0] != 1:
                    continue
                rsp = bytearray(odpoved_rtu(req))
                rsp[-1] ^= 0x5A
                spojeni.sendall(bytes(rsp))
        spojeni.close()


async def pymodbus_server(port, rtu):
    from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                    ModbusSlaveContext)
    from pymodbus.framer.rtu_framer import ModbusRtuFramer
    from pymodbus.framer.socket_framer import ModbusSocketFramer
    from pymodbus.server import StartAsyncTcpServer

    jednotka = ModbusSlaveContext(
        hr=ModbusSequentialDataBlock(0, DRZENE),
        ir=ModbusSequentialDataBlock(0, VSTUPNI),
        co=ModbusSequentialDataBlock(0, CIVKY),
        di=ModbusSequentialDataBlock(0, VSTUPY),
        zero_mode=True)
    context = ModbusServerContext(slaves={1: jednotka}, single=False)
    server = await StartAsyncTcpServer(
        context=context, address=("127.0.0.1", port),
        framer=ModbusRtuFramer if rtu else ModbusSocketFramer,
        ignore_missing_slaves=True, allow_reuse_address=True, defer_start=True)
    uloha = asyncio.create_task(server.serve_forever())
    await server.serving
    # The port once it listens: whoever waits for the line can connect.
    print(port, flush=True)
    await uloha


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--port", type=int, default=0)
    a.add_argument("--rtu", action="store_true")
    a.add_argument("--vadne-crc", action="store_true")
    arg = a.parse_args()
    if arg.vadne_crc:
        vadne_crc(arg.port)
        return
    port = arg.port
    if port == 0:
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
    asyncio.run(pymodbus_server(port, arg.rtu))


if __name__ == "__main__":
    sys.exit(main())
