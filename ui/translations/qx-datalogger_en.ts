<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="cs_CZ">
<context>
    <name>About</name>
    <message>
        <source> O programu</source>
        <translation> About</translation>
    </message>
    <message>
        <source>Verze  </source>
        <translation>Version  </translation>
    </message>
    <message>
        <source>Program pro sběr dat z měřicích modulů</source>
        <translation>Data logger for measuring modules</translation>
    </message>
    <message>
        <source>na lince RS-485</source>
        <translation>on an RS-485 line</translation>
    </message>
    <message>
        <source>&amp;Nápověda</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Zavřít</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Uživatelská příručka</source>
        <translation>User guide</translation>
    </message>
    <message>
        <source>Nápověda</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Soubor nápovědy %1 nebyl nalezen.</source>
        <translation>The help document %1 was not found.</translation>
    </message>
    <message>
        <source>Nápovědu se nepodařilo otevřít: v systému není program, který ji zobrazí (prohlížeč PDF). Příručka je v souboru %1.</source>
        <translation>The help could not be opened: the system has no program to show it (a PDF viewer). The guide is the file %1.</translation>
    </message>
</context>
<context>
    <name>DefiniceKanalu</name>
    <message>
        <source> Definice měřených kanálů</source>
        <translation> Measured channels</translation>
    </message>
    <message>
        <source> Přehled kanálů </source>
        <translation> Channel list </translation>
    </message>
    <message>
        <source>Kanál</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Název</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Adresa</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Periferie</source>
        <translation>Peripheral</translation>
    </message>
    <message>
        <source>Formát</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Konst. K</source>
        <translation>Const. K</translation>
    </message>
    <message>
        <source>Konst. Q</source>
        <translation>Const. Q</translation>
    </message>
    <message>
        <source>Desetinná místa</source>
        <translation>Decimals</translation>
    </message>
    <message>
        <source>Maska [hex]</source>
        <translation>Mask [hex]</translation>
    </message>
    <message>
        <source>Posun</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>Počet kanálů</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>&amp;Nový</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>&amp;Vložit</source>
        <translation>&amp;Insert</translation>
    </message>
    <message>
        <source>Z&amp;měnit</source>
        <translation>&amp;Change</translation>
    </message>
    <message>
        <source>&amp;Smazat</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>&amp;Použít</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>Z&amp;rušit</source>
        <translation>Cance&amp;l</translation>
    </message>
    <message>
        <source>Seznam kanálů obsahuje neuložené změny.</source>
        <translation>The channel list has unsaved changes.</translation>
    </message>
    <message>
        <source>Opravdu je chcete zahodit?</source>
        <translation>Do you really want to discard them?</translation>
    </message>
    <message>
        <source>Nelze přidat další kanál (max. 256 kanálů)</source>
        <translation>Cannot add another channel (at most 256 channels)</translation>
    </message>
    <message>
        <source>Není zadán žádný kanál</source>
        <translation>No channel is defined</translation>
    </message>
</context>
<context>
    <name>Diagnostika</name>
    <message>
        <source>Cyklus: %1 (průměr %2)</source>
        <translation>Cycle: %1 (mean %2)</translation>
    </message>
    <message>
        <source>Odhad cyklu: %1</source>
        <translation>Estimated cycle: %1</translation>
    </message>
    <message>
        <source>Diagnostika</source>
        <translation>Diagnostics</translation>
    </message>
    <message>
        <source>Rozhraní</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>Kanály</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Posledních 200 přenosů</source>
        <translation>Last 200 transactions</translation>
    </message>
    <message>
        <source>Chybné přenosy</source>
        <translation>Failed transactions</translation>
    </message>
    <message>
        <source>Exportovat CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Export diagnostiky</source>
        <translation>Export of the diagnostics</translation>
    </message>
    <message>
        <source>CSV soubory (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>Zatím neproběhlo žádné měření.</source>
        <translation>No measurement has run yet.</translation>
    </message>
    <message>
        <source>Rozhraní: %1</source>
        <translation>Interface: %1</translation>
    </message>
    <message>
        <source>Identifikace: %1</source>
        <translation>Identification: %1</translation>
    </message>
    <message>
        <source>žádná</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Otevřeno: %1</source>
        <translation>Opened: %1</translation>
    </message>
    <message>
        <source>Přenosů: %1, chybných: %2, chybovost %3 %</source>
        <translation>Transactions: %1, failed: %2, error rate %3 %</translation>
    </message>
    <message>
        <source>Cyklů: %1, poslední %2, průměr %3, nejdelší %4</source>
        <translation>Cycles: %1, last %2, mean %3, longest %4</translation>
    </message>
    <message>
        <source>Odhad cyklu před startem: %1</source>
        <translation>Cycle estimated before the start: %1</translation>
    </message>
    <message>
        <source>Perioda archivace: %1 ms</source>
        <translation>Archiving period: %1 ms</translation>
    </message>
    <message>
        <source>Pozor: %1</source>
        <translation>Warning: %1</translation>
    </message>
    <message>
        <source>Probíhá měření.</source>
        <translation>Measuring.</translation>
    </message>
    <message>
        <source>Měření skončilo.</source>
        <translation>The measurement has ended.</translation>
    </message>
    <message>
        <source>Uloženo do %1</source>
        <translation>Saved to %1</translation>
    </message>
    <message>
        <source>Nelze uložit %1 (%2)</source>
        <translation>Cannot save %1 (%2)</translation>
    </message>
    <message>
        <source>Port: COM%1 = %2</source>
        <translation>Port: COM%1 = %2</translation>
    </message>
</context>
<context>
    <name>Hlavni</name>
    <message>
        <source>Měřicí úlohy (*.qx)</source>
        <translation>Measuring tasks (*.qx)</translation>
    </message>
    <message>
        <source>Všechny soubory (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Datové soubory (*.txt)</source>
        <translation>Data files (*.txt)</translation>
    </message>
    <message>
        <source>Datové soubory (*.csv)</source>
        <translation>Data files (*.csv)</translation>
    </message>
    <message>
        <source>Datové soubory (*.dbf)</source>
        <translation>Data files (*.dbf)</translation>
    </message>
    <message>
        <source>O programu</source>
        <translation>About</translation>
    </message>
    <message>
        <source>&amp;Konec</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>Úloha obsahuje neuložené změny.</source>
        <translation>The task has unsaved changes.</translation>
    </message>
    <message>
        <source>Uložit změny v úloze %1?</source>
        <translation>Save the changes to task %1?</translation>
    </message>
    <message>
        <source>Bude vytvořena nová měřicí úloha.</source>
        <translation>A new measuring task will be created.</translation>
    </message>
    <message>
        <source>Opravdu ji chcete vytvořit?</source>
        <translation>Do you really want to create it?</translation>
    </message>
    <message>
        <source>Program bude ukončen.</source>
        <translation>The program will quit.</translation>
    </message>
    <message>
        <source>Opravdu ho chcete ukončit?</source>
        <translation>Do you really want to quit?</translation>
    </message>
    <message>
        <source>Měření čeká na odpověď modulu.</source>
        <translation>The measurement is waiting for a module to answer.</translation>
    </message>
    <message>
        <source>Ukončit bez čekání na modul?</source>
        <translation>Quit without waiting for the module?</translation>
    </message>
    <message>
        <source>Publikování MQTT…</source>
        <translation>MQTT publishing…</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>Archiv</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Trend kanálu</source>
        <translation>Channel trend</translation>
    </message>
    <message>
        <source>Otevřít archiv kanálu</source>
        <translation>Open the channel&apos;s archive</translation>
    </message>
    <message>
        <source>Vyhledat moduly</source>
        <translation>Find modules</translation>
    </message>
    <message>
        <source>Diagnostika</source>
        <translation>Diagnostics</translation>
    </message>
    <message>
        <source>Statistika kanálu</source>
        <translation>Channel statistics</translation>
    </message>
    <message>
        <source>Soubor %1 není měřicí úloha.</source>
        <translation>The file %1 is not a measuring task.</translation>
    </message>
    <message>
        <source>Úloha %1 uložena.</source>
        <translation>Task %1 saved.</translation>
    </message>
</context>
<context>
    <name>Jadro</name>
    <message>
        <source>vše</source>
        <translation>all</translation>
    </message>
    <message>
        <source>0.5 sek</source>
        <translation>0.5 s</translation>
    </message>
    <message>
        <source>1 sek</source>
        <translation>1 s</translation>
    </message>
    <message>
        <source>2 sek</source>
        <translation>2 s</translation>
    </message>
    <message>
        <source>5 sek</source>
        <translation>5 s</translation>
    </message>
    <message>
        <source>10 sek</source>
        <translation>10 s</translation>
    </message>
    <message>
        <source>30 sek</source>
        <translation>30 s</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>2 min</source>
        <translation>2 min</translation>
    </message>
    <message>
        <source>5 min</source>
        <translation>5 min</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>30 min</source>
        <translation>30 min</translation>
    </message>
    <message>
        <source>1 hod</source>
        <translation>1 h</translation>
    </message>
    <message>
        <source>jeden soubor</source>
        <translation>one file</translation>
    </message>
    <message>
        <source>více souborů s cyklickým přepisováním</source>
        <translation>several files, overwritten in turn</translation>
    </message>
    <message>
        <source>hodinové soubory</source>
        <translation>hourly files</translation>
    </message>
    <message>
        <source>denní soubory</source>
        <translation>daily files</translation>
    </message>
    <message>
        <source>měsíční soubory</source>
        <translation>monthly files</translation>
    </message>
    <message>
        <source>Probíhá inicializace měření ...</source>
        <translation>Starting the measurement ...</translation>
    </message>
    <message>
        <source>Probíhá měření ...</source>
        <translation>Measuring ...</translation>
    </message>
    <message>
        <source>Probíhá měření</source>
        <translation>Measuring</translation>
    </message>
    <message>
        <source>CHYBA</source>
        <translation>ERROR</translation>
    </message>
    <message>
        <source>Probíhá ukončení měření ...</source>
        <translation>Stopping the measurement ...</translation>
    </message>
    <message>
        <source>Probíhá ukončení programu ...</source>
        <translation>Quitting ...</translation>
    </message>
    <message>
        <source>Měření zastaveno</source>
        <translation>Measurement stopped</translation>
    </message>
    <message>
        <source>Neznámý typ rozhraní</source>
        <translation>Unknown interface type</translation>
    </message>
    <message>
        <source>Chyba zápisu do souboru</source>
        <translation>Error writing the file</translation>
    </message>
    <message>
        <source>Opravdu ho chcete přepsat?</source>
        <translation>Do you really want to overwrite it?</translation>
    </message>
    <message>
        <source>Číslo portu COMx</source>
        <translation>COMx port number</translation>
    </message>
    <message>
        <source>Bázová adresa</source>
        <translation>Base address</translation>
    </message>
    <message>
        <source>IP adresa</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>UDP port</source>
        <translation>UDP port</translation>
    </message>
    <message>
        <source>UDP port - rozsah 1 až 65534</source>
        <translation>UDP port - range 1 to 65534</translation>
    </message>
    <message>
        <source>LAN timeout</source>
        <translation>LAN timeout</translation>
    </message>
    <message>
        <source>LAN timeout - rozsah 1 až 65535</source>
        <translation>LAN timeout - range 1 to 65535</translation>
    </message>
    <message>
        <source>BUS</source>
        <translation>BUS</translation>
    </message>
    <message>
        <source>BUS - rozsah 0 až 255</source>
        <translation>BUS - range 0 to 255</translation>
    </message>
    <message>
        <source>SLOT</source>
        <translation>SLOT</translation>
    </message>
    <message>
        <source>SLOT - rozsah 0 až 255</source>
        <translation>SLOT - range 0 to 255</translation>
    </message>
    <message>
        <source>RS-485 timeout</source>
        <translation>RS-485 timeout</translation>
    </message>
    <message>
        <source>RS-485 timeout - rozsah 1 až 65535</source>
        <translation>RS-485 timeout - range 1 to 65535</translation>
    </message>
    <message>
        <source>RS-485 opakování</source>
        <translation>RS-485 repeats</translation>
    </message>
    <message>
        <source>RS-485 opakování - rozsah 0 až 15</source>
        <translation>RS-485 repeats - range 0 to 15</translation>
    </message>
    <message>
        <source>Počet definovaných kanálů</source>
        <translation>Defined channels</translation>
    </message>
    <message>
        <source>Počet záznamů</source>
        <translation>Number of records</translation>
    </message>
    <message>
        <source>Počet záznamů - max. 1000000000</source>
        <translation>Number of records - at most 1000000000</translation>
    </message>
    <message>
        <source>Jméno souboru</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Počet souborů</source>
        <translation>Number of files</translation>
    </message>
    <message>
        <source>Počet souborů - rozsah 1 až 1000</source>
        <translation>Number of files - range 1 to 1000</translation>
    </message>
    <message>
        <source>Počet záznamů na soubor</source>
        <translation>Records per file</translation>
    </message>
    <message>
        <source>Počet záznamů na soubor - rozsah 1 až 100000</source>
        <translation>Records per file - range 1 to 100000</translation>
    </message>
    <message>
        <source>Nelze vytvořit adresář archivu %1</source>
        <translation>Cannot create the archive folder %1</translation>
    </message>
    <message>
        <source>Nelze vytvořit soubor %1</source>
        <translation>Cannot create the file %1</translation>
    </message>
    <message>
        <source>Soubor %1 již existuje.</source>
        <translation>The file %1 already exists.</translation>
    </message>
    <message>
        <source>Čekání na dokončení přenosu ... %1 s</source>
        <translation>Waiting for the transfer to end ... %1 s</translation>
    </message>
    <message>
        <source>Chyba komunikace (%1)</source>
        <translation>Communication error (%1)</translation>
    </message>
    <message>
        <source>Chyba zápisu do souboru (%1)</source>
        <translation>Error writing the file (%1)</translation>
    </message>
    <message>
        <source>Soubor %1 obnoven z nedokončeného %2</source>
        <translation>The file %1 was restored from the unfinished %2</translation>
    </message>
    <message>
        <source>Nedokončený soubor %1 obsahuje vzorků: %2</source>
        <translation>The unfinished file %1 holds samples: %2</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (%1)</source>
        <translation>Invalid parameter (%1)</translation>
    </message>
    <message>
        <source>Probíhá měření ... (cyklus %1 ms je delší než perioda archivace %2 ms)</source>
        <translation>Measuring ... (the cycle of %1 ms is longer than the archiving period of %2 ms)</translation>
    </message>
    <message>
        <source>cyklus %1 ms je delší než perioda archivace %2 ms</source>
        <translation>the cycle of %1 ms is longer than the archiving period of %2 ms</translation>
    </message>
    <message>
        <source>Měření zastaveno (nezapsáno vzorků: %1)</source>
        <translation>Measurement stopped (samples not written: %1)</translation>
    </message>
    <message>
        <source>TCP port</source>
        <translation>TCP port</translation>
    </message>
    <message>
        <source>TCP port - rozsah 1 až 65535</source>
        <translation>TCP port - range 1 to 65535</translation>
    </message>
    <message>
        <source>Modbus výjimka 1: neplatná funkce</source>
        <translation>Modbus exception 1: illegal function</translation>
    </message>
    <message>
        <source>Modbus výjimka 2: neplatná adresa dat</source>
        <translation>Modbus exception 2: illegal data address</translation>
    </message>
    <message>
        <source>Modbus výjimka 3: neplatná hodnota dat</source>
        <translation>Modbus exception 3: illegal data value</translation>
    </message>
    <message>
        <source>Modbus výjimka 4: porucha zařízení</source>
        <translation>Modbus exception 4: server device failure</translation>
    </message>
    <message>
        <source>Modbus výjimka 5: požadavek přijat, zpracování trvá</source>
        <translation>Modbus exception 5: acknowledge, processing takes time</translation>
    </message>
    <message>
        <source>Modbus výjimka 6: zařízení je zaneprázdněno</source>
        <translation>Modbus exception 6: server device busy</translation>
    </message>
    <message>
        <source>Modbus výjimka 7: požadavek nelze provést</source>
        <translation>Modbus exception 7: negative acknowledge</translation>
    </message>
    <message>
        <source>Modbus výjimka 8: chyba parity paměti</source>
        <translation>Modbus exception 8: memory parity error</translation>
    </message>
    <message>
        <source>Modbus výjimka 9: nedefinovaná výjimka</source>
        <translation>Modbus exception 9: undefined exception</translation>
    </message>
    <message>
        <source>Modbus výjimka 10: cesta brány není dostupná</source>
        <translation>Modbus exception 10: gateway path unavailable</translation>
    </message>
    <message>
        <source>Modbus výjimka 11: cílové zařízení brány neodpovídá</source>
        <translation>Modbus exception 11: gateway target device failed to respond</translation>
    </message>
    <message>
        <source>Modbus výjimka s neznámým kódem</source>
        <translation>Modbus exception with an unknown code</translation>
    </message>
    <message>
        <source>Nelze otevřít spojení Modbus</source>
        <translation>Cannot open the Modbus connection</translation>
    </message>
    <message>
        <source>neznámý chybový kód</source>
        <translation>unknown error code</translation>
    </message>
    <message>
        <source>jiné kódy ×%1</source>
        <translation>other codes ×%1</translation>
    </message>
    <message>
        <source>Nelze otevřít port %1</source>
        <translation>Cannot open port %1</translation>
    </message>
    <message>
        <source>Nelze zapnout RS-485 na portu %1</source>
        <translation>Cannot switch on RS-485 on port %1</translation>
    </message>
    <message>
        <source>Nelze načíst knihovnu %1</source>
        <translation>Cannot load library %1</translation>
    </message>
    <message>
        <source>V knihovně %1 chybí funkce %2</source>
        <translation>Library %1 lacks function %2</translation>
    </message>
    <message>
        <source>jednotka %1, registr %2</source>
        <translation>unit %1, register %2</translation>
    </message>
    <message>
        <source>jednotka %1, registry %2–%3</source>
        <translation>unit %1, registers %2–%3</translation>
    </message>
    <message>
        <source>jednotka %1, cívka %2</source>
        <translation>unit %1, coil %2</translation>
    </message>
    <message>
        <source>jednotka %1, cívky %2–%3</source>
        <translation>unit %1, coils %2–%3</translation>
    </message>
    <message>
        <source>jednotka %1, vstup %2</source>
        <translation>unit %1, input %2</translation>
    </message>
    <message>
        <source>jednotka %1, vstupy %2–%3</source>
        <translation>unit %1, inputs %2–%3</translation>
    </message>
    <message>
        <source>port nepřijal formát linky</source>
        <translation>the port did not take the line format</translation>
    </message>
    <message>
        <source>ovladač portu režim nepřijal</source>
        <translation>the port&apos;s driver did not take the mode</translation>
    </message>
    <message>
        <source>zařízení zmizelo</source>
        <translation>the device vanished</translation>
    </message>
    <message>
        <source>port, parita nebo stop bity</source>
        <translation>port, parity or stop bits</translation>
    </message>
    <message>
        <source>adresa, port nebo timeout</source>
        <translation>address, port or timeout</translation>
    </message>
    <message>
        <source>knihovna nevidí žádnou kartu</source>
        <translation>the library sees no card</translation>
    </message>
    <message>
        <source>žádná karta PCI-3870 na BUS %1, SLOT %2</source>
        <translation>no PCI-3870 card on BUS %1, SLOT %2</translation>
    </message>
    <message>
        <source>žádná z karet (%1) není PCI-3870</source>
        <translation>none of the cards (%1) is a PCI-3870</translation>
    </message>
    <message>
        <source>žádná karta PCI-3890U na BUS %1, SLOT %2</source>
        <translation>no PCI-3890U card on BUS %1, SLOT %2</translation>
    </message>
    <message>
        <source>žádná z karet (%1) není PCI-3890U</source>
        <translation>none of the cards (%1) is a PCI-3890U</translation>
    </message>
    <message>
        <source>bez odpovědi do %1 ms</source>
        <translation>no reply within %1 ms</translation>
    </message>
    <message>
        <source>chybí IP adresa převodníku</source>
        <translation>the converter&apos;s IP address is missing</translation>
    </message>
    <message>
        <source>knihovna nevidí žádné zařízení FTDI</source>
        <translation>the library sees no FTDI device</translation>
    </message>
    <message>
        <source>mezi zařízeními FTDI (%1) není převodník USB-3870</source>
        <translation>none of the FTDI devices (%1) is a USB-3870 converter</translation>
    </message>
    <message>
        <source>převodník USB-3870 používá jiný program</source>
        <translation>another program is using the USB-3870 converter</translation>
    </message>
    <message>
        <source>žádný volný převodník USB-3870 s výrobním číslem %1</source>
        <translation>no free USB-3870 converter with serial number %1</translation>
    </message>
    <message>
        <source>převodník se neohlásil</source>
        <translation>the converter did not announce itself</translation>
    </message>
    <message>
        <source>převodník neodpovídá ani po novém otevření</source>
        <translation>the converter does not reply even after it was opened again</translation>
    </message>
</context>
<context>
    <name>ModelHodnot</name>
    <message>
        <source>Kanál</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Název</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Hodnota</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Chyba</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>ModelKanaluDiag</name>
    <message>
        <source>Kanál</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Název</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Čtení</source>
        <translation>Reads</translation>
    </message>
    <message>
        <source>Chyby</source>
        <translation>Failures</translation>
    </message>
    <message>
        <source>Chybovost [%]</source>
        <translation>Error rate [%]</translation>
    </message>
    <message>
        <source>Chyby podle kódu</source>
        <translation>Failures by code</translation>
    </message>
    <message>
        <source>Poslední chyba</source>
        <translation>Last failure</translation>
    </message>
    <message>
        <source>Čas poslední chyby</source>
        <translation>Time of the last failure</translation>
    </message>
    <message>
        <source>Odezva min</source>
        <translation>Response min</translation>
    </message>
    <message>
        <source>Odezva průměr</source>
        <translation>Response mean</translation>
    </message>
    <message>
        <source>Odezva p99</source>
        <translation>Response p99</translation>
    </message>
    <message>
        <source>Hodnota min</source>
        <translation>Value min</translation>
    </message>
    <message>
        <source>Hodnota průměr</source>
        <translation>Value mean</translation>
    </message>
    <message>
        <source>Hodnota max</source>
        <translation>Value max</translation>
    </message>
</context>
<context>
    <name>ModelZurnalu</name>
    <message>
        <source>Číslo</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Kanál</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Čas</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Požadavek</source>
        <translation>Request</translation>
    </message>
    <message>
        <source>Odpověď</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>Kód a text</source>
        <translation>Code and text</translation>
    </message>
    <message>
        <source>Status modulu</source>
        <translation>Module status</translation>
    </message>
    <message>
        <source>Opakování</source>
        <translation>Repeats</translation>
    </message>
    <message>
        <source>Linka [ms]</source>
        <translation>Line [ms]</translation>
    </message>
    <message>
        <source>Ovladač [ms]</source>
        <translation>Driver [ms]</translation>
    </message>
</context>
<context>
    <name>NastaveniKanalu</name>
    <message>
        <source> Nastavení kanálu</source>
        <translation> Channel settings</translation>
    </message>
    <message>
        <source> Parametry kanálu </source>
        <translation> Channel parameters </translation>
    </message>
    <message>
        <source>Název kanálu</source>
        <translation>Channel name</translation>
    </message>
    <message>
        <source>Adresa modulu (0-254)</source>
        <translation>Module address (0-254)</translation>
    </message>
    <message>
        <source>Periferie EDx (0-255)</source>
        <translation>Peripheral EDx (0-255)</translation>
    </message>
    <message>
        <source>Formát dat</source>
        <translation>Data format</translation>
    </message>
    <message>
        <source>Přepočtová konst. K</source>
        <translation>Scaling const. K</translation>
    </message>
    <message>
        <source>Přepočtová konst. Q</source>
        <translation>Scaling const. Q</translation>
    </message>
    <message>
        <source>Desetinná místa (0-7)</source>
        <translation>Decimals (0-7)</translation>
    </message>
    <message>
        <source>Bitová maska [hex]</source>
        <translation>Bit mask [hex]</translation>
    </message>
    <message>
        <source>Bitový posun [0-31]</source>
        <translation>Bit shift [0-31]</translation>
    </message>
    <message>
        <source>&amp;Použít</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>&amp;Zrušit</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Adresa modulu)</source>
        <translation>Invalid parameter (Module address)</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Periferie EDx)</source>
        <translation>Invalid parameter (Peripheral EDx)</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Desetinná místa)</source>
        <translation>Invalid parameter (Decimals)</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Bitový posun)</source>
        <translation>Invalid parameter (Bit shift)</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Konstanta K)</source>
        <translation>Invalid parameter (Constant K)</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Konstanta Q)</source>
        <translation>Invalid parameter (Constant Q)</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Bitová maska)</source>
        <translation>Invalid parameter (Bit mask)</translation>
    </message>
    <message>
        <source>1 - cívky</source>
        <translation>1 - coils</translation>
    </message>
    <message>
        <source>2 - diskrétní vstupy</source>
        <translation>2 - discrete inputs</translation>
    </message>
    <message>
        <source>3 - holding registry</source>
        <translation>3 - holding registers</translation>
    </message>
    <message>
        <source>4 - vstupní registry</source>
        <translation>4 - input registers</translation>
    </message>
    <message>
        <source>Funkce</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>Pořadí slov</source>
        <translation>Word order</translation>
    </message>
    <message>
        <source>Adresa jednotky (1-247)</source>
        <translation>Unit address (1-247)</translation>
    </message>
    <message>
        <source>Adresa jednotky (0-255)</source>
        <translation>Unit address (0-255)</translation>
    </message>
    <message>
        <source>Registr (0-65535)</source>
        <translation>Register (0-65535)</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Adresa jednotky)</source>
        <translation>Invalid parameter (Unit address)</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Registr)</source>
        <translation>Invalid parameter (Register)</translation>
    </message>
</context>
<context>
    <name>PanelMqtt</name>
    <message>
        <source>vypnuto</source>
        <translation>off</translation>
    </message>
    <message>
        <source>připojování</source>
        <translation>connecting</translation>
    </message>
    <message>
        <source>připojeno</source>
        <translation>connected</translation>
    </message>
    <message>
        <source>odpojeno</source>
        <translation>disconnected</translation>
    </message>
    <message>
        <source>ukončeno</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>server odmítl jméno nebo heslo</source>
        <translation>the broker refused the user name or password</translation>
    </message>
    <message>
        <source>server odmítl spojení</source>
        <translation>the broker refused the connection</translation>
    </message>
    <message>
        <source>neznámý server</source>
        <translation>unknown broker</translation>
    </message>
    <message>
        <source>chyba TLS nebo certifikátu</source>
        <translation>TLS or certificate error</translation>
    </message>
    <message>
        <source>nelze se spojit se serverem</source>
        <translation>cannot reach the broker</translation>
    </message>
    <message>
        <source>nelze číst soubor hesla</source>
        <translation>cannot read the password file</translation>
    </message>
    <message>
        <source>MQTT: %1</source>
        <translation>MQTT: %1</translation>
    </message>
    <message>
        <source> (%1)</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>, fronta %1</source>
        <translation>, queue %1</translation>
    </message>
    <message>
        <source>, zahozeno %1</source>
        <translation>, dropped %1</translation>
    </message>
    <message>
        <source>téma nelze publikovat</source>
        <translation>the topic cannot be published to</translation>
    </message>
    <message>
        <source>zprávu nelze odeslat</source>
        <translation>a message cannot be sent</translation>
    </message>
    <message>
        <source> (odmítnuto %1)</source>
        <translation> (refused %1)</translation>
    </message>
</context>
<context>
    <name>Prevodniky</name>
    <message>
        <source>Převodníky USB-3870</source>
        <translation>USB-3870 converters</translation>
    </message>
    <message>
        <source>Zařízení FTDI, která vidí knihovna %1:</source>
        <translation>FTDI devices seen by the library %1:</translation>
    </message>
    <message>
        <source>Číslo</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Popis</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Sériové číslo</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Stav</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Obnovit</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>používá jiný program</source>
        <translation>used by another program</translation>
    </message>
    <message>
        <source>volný</source>
        <translation>free</translation>
    </message>
    <message>
        <source>není USB-3870</source>
        <translation>not a USB-3870</translation>
    </message>
    <message>
        <source>Žádný převodník USB-3870 nenalezen.</source>
        <translation>No USB-3870 converter found.</translation>
    </message>
    <message>
        <source>Převodníků USB-3870: %1</source>
        <translation>USB-3870 converters: %1</translation>
    </message>
    <message>
        <source>nezjištěno</source>
        <translation>unknown</translation>
    </message>
</context>
<context>
    <name>ProhlizecArchivu</name>
    <message>
        <source>Soubor %1 nelze otevřít.</source>
        <translation>The file %1 cannot be opened.</translation>
    </message>
    <message>
        <source>Soubor %1 není archiv tohoto programu; nic z něj nebylo načteno.</source>
        <translation>The file %1 is not an archive of this program; nothing was read from it.</translation>
    </message>
    <message>
        <source>%1: neúplný poslední řádek %2 byl vynechán.</source>
        <translation>%1: the incomplete last line %2 was left out.</translation>
    </message>
    <message>
        <source>%1: vynecháno řádků, které neodpovídají sloupcům: %2 (první je řádek %3).</source>
        <translation>%1: lines that do not match the columns were left out: %2 (the first is line %3).</translation>
    </message>
    <message>
        <source>%1: tabulka končí uprostřed záznamu %2; neúplný záznam byl vynechán.</source>
        <translation>%1: the table ends in the middle of record %2; the incomplete record was left out.</translation>
    </message>
    <message>
        <source>%1: hlavička tabulky uvádí %2 záznamů, soubor jich obsahuje %3.</source>
        <translation>%1: the table header gives %2 records, the file holds %3.</translation>
    </message>
    <message>
        <source>%1: soubor nemá záhlaví, sloupce byly určeny podle prvního řádku.</source>
        <translation>%1: the file has no header line; the columns were taken from the first line.</translation>
    </message>
    <message>
        <source>Soubor je příliš velký: %1; nic z něj nebylo načteno.</source>
        <translation>The file is too large: %1; nothing was read from it.</translation>
    </message>
    <message>
        <source>Prohlížeč archivu</source>
        <translation>Archive viewer</translation>
    </message>
    <message>
        <source>Vlastní osa každého kanálu</source>
        <translation>An axis for each channel</translation>
    </message>
    <message>
        <source>Otevřít…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>Celý rozsah</source>
        <translation>Whole range</translation>
    </message>
    <message>
        <source>Uložit obrázek…</source>
        <translation>Save picture…</translation>
    </message>
    <message>
        <source>Uložit výběr jako CSV…</source>
        <translation>Save selection as CSV…</translation>
    </message>
    <message>
        <source>Kanály:</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>Soubory (%1): %2</source>
        <translation>Files (%1): %2</translation>
    </message>
    <message>
        <source>Řádků: %1</source>
        <translation>Rows: %1</translation>
    </message>
    <message>
        <source>Uložit obrázek</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>Obrázek PNG (*.png);;Dokument PDF (*.pdf)</source>
        <translation>PNG picture (*.png);;PDF document (*.pdf)</translation>
    </message>
    <message>
        <source>Obrázek se nepodařilo uložit.</source>
        <translation>The picture could not be saved.</translation>
    </message>
    <message>
        <source>Uložit výběr jako CSV</source>
        <translation>Save selection as CSV</translation>
    </message>
    <message>
        <source>Soubor CSV (*.csv)</source>
        <translation>CSV file (*.csv)</translation>
    </message>
    <message>
        <source>Soubor CSV se nepodařilo uložit.</source>
        <translation>The CSV file could not be saved.</translation>
    </message>
    <message>
        <source>Otevřít archiv</source>
        <translation>Open archive</translation>
    </message>
    <message>
        <source>Archivy (*.txt *.csv *.dbf *.TXT *.CSV *.DBF);;Všechny soubory (*)</source>
        <translation>Archives (*.txt *.csv *.dbf *.TXT *.CSV *.DBF);;All files (*)</translation>
    </message>
    <message>
        <source>Otevřít složku…</source>
        <translation>Open folder…</translation>
    </message>
    <message>
        <source>Načítání archivu: %p %</source>
        <translation>Loading the archive: %p %</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Otevřít složku s archivy</source>
        <translation>Open a folder of archives</translation>
    </message>
    <message>
        <source>Ve složce je více archivů. Který otevřít?</source>
        <translation>The folder holds several archives. Which one to open?</translation>
    </message>
    <message>
        <source>Otevřít</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Načítání archivu bylo zrušeno.</source>
        <translation>Loading the archive was cancelled.</translation>
    </message>
    <message>
        <source>Ve složce %1 není žádný archiv.</source>
        <translation>The folder %1 holds no archive.</translation>
    </message>
    <message>
        <source>Přiblížit výběrem</source>
        <translation>Zoom to selection</translation>
    </message>
    <message>
        <source>Tažením myší přes graf se zobrazí vybraný časový rozsah (bez tohoto tlačítka tažení s klávesou Ctrl). Klávesy: + a − přiblíží a oddálí, šipky a Page Up/Down posunou, Home ukáže celý rozsah.</source>
        <translation>Drag the mouse across the chart to show the range dragged over (without this button, drag with Ctrl held). Keys: + and − zoom in and out, the arrows and Page Up/Down move, Home shows the whole range.</translation>
    </message>
</context>
<context>
    <name>PublikovaniMqtt</name>
    <message>
        <source>Publikování MQTT</source>
        <translation>MQTT publishing</translation>
    </message>
    <message>
        <source> Server MQTT </source>
        <translation> MQTT broker </translation>
    </message>
    <message>
        <source>Vybrat…</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>Publikovat každý uložený vzorek</source>
        <translation>Publish every stored sample</translation>
    </message>
    <message>
        <source>0 – nejvýše jednou</source>
        <translation>0 – at most once</translation>
    </message>
    <message>
        <source>1 – alespoň jednou</source>
        <translation>1 – at least once</translation>
    </message>
    <message>
        <source>bez přihlášení</source>
        <translation>no login</translation>
    </message>
    <message>
        <source>bez hesla</source>
        <translation>no password</translation>
    </message>
    <message>
        <source>Šifrovat spojení (TLS)</source>
        <translation>Encrypt the connection (TLS)</translation>
    </message>
    <message>
        <source>certifikáty systému</source>
        <translation>system certificates</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Broker</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Téma (předpona)</source>
        <translation>Topic (prefix)</translation>
    </message>
    <message>
        <source>QoS</source>
        <translation>QoS</translation>
    </message>
    <message>
        <source>Uživatel</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Soubor hesla</source>
        <translation>Password file</translation>
    </message>
    <message>
        <source>CA certifikát</source>
        <translation>CA certificate</translation>
    </message>
    <message>
        <source>Heslo se do úlohy neukládá: soubor hesla obsahuje na prvním řádku heslo a má být čitelný jen pro vás. Certifikát serveru i jeho jméno se vždy ověřují.</source>
        <translation>The password is not stored in the task: the password file holds it on its first line and should be readable by you only. The broker&apos;s certificate and name are always verified.</translation>
    </message>
    <message>
        <source>Použít</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Server)</source>
        <translation>Invalid parameters (Broker)</translation>
    </message>
    <message>
        <source>Chyba zadaných parametrů (Téma)</source>
        <translation>Invalid parameters (Topic)</translation>
    </message>
</context>
<context>
    <name>SkupinaArchiv</name>
    <message>
        <source> Archivní soubory </source>
        <translation> Archive files </translation>
    </message>
    <message>
        <source>Vybrat adresář archivu</source>
        <translation>Choose the archive folder</translation>
    </message>
    <message>
        <source>Vybrat soubor archivu</source>
        <translation>Choose the archive file</translation>
    </message>
    <message>
        <source>Jméno souboru</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Počet souborů</source>
        <translation>Number of files</translation>
    </message>
    <message>
        <source>Počet záznamů na soubor</source>
        <translation>Records per file</translation>
    </message>
    <message>
        <source>Prefix souboru</source>
        <translation>File prefix</translation>
    </message>
    <message>
        <source>Typ souboru</source>
        <translation>File type</translation>
    </message>
    <message>
        <source> Vložit do souboru </source>
        <translation> Write into the file </translation>
    </message>
    <message>
        <source>Záhlaví</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Čas</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Chyba</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Typ archivu</source>
        <translation>Archive type</translation>
    </message>
    <message>
        <source>Adresář archivu</source>
        <translation>Archive folder</translation>
    </message>
    <message>
        <source>Kódování textových a CSV souborů; soubory DBF jsou vždy Windows-1250</source>
        <translation>Encoding of text and CSV files; DBF files are always Windows-1250</translation>
    </message>
    <message>
        <source>Kódování archivu</source>
        <translation>Archive encoding</translation>
    </message>
</context>
<context>
    <name>SkupinaCas</name>
    <message>
        <source> Aktuální čas </source>
        <translation> Current time </translation>
    </message>
</context>
<context>
    <name>SkupinaHodnoty</name>
    <message>
        <source> Naměřené hodnoty  </source>
        <translation> Measured values  </translation>
    </message>
    <message>
        <source>Měření zastaveno</source>
        <translation>Measurement stopped</translation>
    </message>
    <message>
        <source>&amp;Start měření</source>
        <translation>Start &amp;measuring</translation>
    </message>
    <message>
        <source>Probíhá měření</source>
        <translation>Measuring</translation>
    </message>
    <message>
        <source>CHYBA</source>
        <translation>ERROR</translation>
    </message>
    <message>
        <source>Odměřeno</source>
        <translation>Cycles</translation>
    </message>
    <message>
        <source>Uloženo</source>
        <translation>Stored</translation>
    </message>
    <message>
        <source>&amp;Stop měření</source>
        <translation>Stop &amp;measuring</translation>
    </message>
    <message>
        <source>CHYBA ZÁPISU</source>
        <translation>WRITE ERROR</translation>
    </message>
    <message>
        <source>Chyby zápisu</source>
        <translation>Write errors</translation>
    </message>
</context>
<context>
    <name>SkupinaKanaly</name>
    <message>
        <source> Měřené kanály </source>
        <translation> Measured channels </translation>
    </message>
    <message>
        <source>&amp;Definice kanálů</source>
        <translation>&amp;Define channels</translation>
    </message>
    <message>
        <source>Počet definovaných kanálů</source>
        <translation>Defined channels</translation>
    </message>
</context>
<context>
    <name>SkupinaPripojeni</name>
    <message>
        <source> Připojení modulů </source>
        <translation> Module connection </translation>
    </message>
    <message>
        <source>Standardní COMx</source>
        <translation>Standard COMx</translation>
    </message>
    <message>
        <source>USB konvertor USB-3870</source>
        <translation>USB converter USB-3870</translation>
    </message>
    <message>
        <source>LAN konvertor QX-3870U</source>
        <translation>LAN converter QX-3870U</translation>
    </message>
    <message>
        <source>PCI karta PCI-3870</source>
        <translation>PCI card PCI-3870</translation>
    </message>
    <message>
        <source>PCI karta PCI-3890U</source>
        <translation>PCI card PCI-3890U</translation>
    </message>
    <message>
        <source>Číslo portu COMx</source>
        <translation>COMx port number</translation>
    </message>
    <message>
        <source>IP adresa</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>UDP port</source>
        <translation>UDP port</translation>
    </message>
    <message>
        <source>LAN timeout [ms]</source>
        <translation>LAN timeout [ms]</translation>
    </message>
    <message>
        <source>Bázová adresa</source>
        <translation>Base address</translation>
    </message>
    <message>
        <source>první nalezená karta</source>
        <translation>first card found</translation>
    </message>
    <message>
        <source>karta podle BUS a SLOT</source>
        <translation>card by BUS and SLOT</translation>
    </message>
    <message>
        <source>Výběr</source>
        <translation>Selection</translation>
    </message>
    <message>
        <source>Rozhraní</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>Linka RS-485</source>
        <translation>RS-485 line</translation>
    </message>
    <message>
        <source>Rychlost</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Timeout [ms]</source>
        <translation>Timeout [ms]</translation>
    </message>
    <message>
        <source>Opakování</source>
        <translation>Repeats</translation>
    </message>
    <message>
        <source>Vybrat port…</source>
        <translation>Choose port…</translation>
    </message>
    <message>
        <source>Převodníky…</source>
        <translation>Converters…</translation>
    </message>
    <message>
        <source>Modbus RTU</source>
        <translation>Modbus RTU</translation>
    </message>
    <message>
        <source>Modbus TCP</source>
        <translation>Modbus TCP</translation>
    </message>
    <message>
        <source>sudá (E)</source>
        <translation>even (E)</translation>
    </message>
    <message>
        <source>žádná (N)</source>
        <translation>none (N)</translation>
    </message>
    <message>
        <source>lichá (O)</source>
        <translation>odd (O)</translation>
    </message>
    <message>
        <source>Parita</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>Stop bity</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>TCP port</source>
        <translation>TCP port</translation>
    </message>
</context>
<context>
    <name>SkupinaUkladani</name>
    <message>
        <source> Konfigurace ukládání </source>
        <translation> Logging </translation>
    </message>
    <message>
        <source>nulovat hodnotu</source>
        <translation>set the value to zero</translation>
    </message>
    <message>
        <source>ponechat předchozí hodnotu</source>
        <translation>keep the previous value</translation>
    </message>
    <message>
        <source>pouze tlačítkem</source>
        <translation>by the button only</translation>
    </message>
    <message>
        <source>tlačítkem nebo dosažením počtu záznamů</source>
        <translation>by the button or after a number of records</translation>
    </message>
    <message>
        <source>Počet záznamů</source>
        <translation>Number of records</translation>
    </message>
    <message>
        <source>Perioda ukládání</source>
        <translation>Logging period</translation>
    </message>
    <message>
        <source>Při chybě měření</source>
        <translation>On a failed read</translation>
    </message>
    <message>
        <source>Konec ukládání</source>
        <translation>End of logging</translation>
    </message>
</context>
<context>
    <name>SkupinaUloha</name>
    <message>
        <source> Měřicí úloha </source>
        <translation> Measuring task </translation>
    </message>
    <message>
        <source>&amp;Nová úloha</source>
        <translation>&amp;New task</translation>
    </message>
    <message>
        <source>&amp;Otevřít</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>&amp;Uložit</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>%1: Uložit jako…
%2: uložit do souboru úlohy</source>
        <translation>%1: Save as…
%2: save to the task&apos;s file</translation>
    </message>
</context>
<context>
    <name>Upozorneni</name>
    <message>
        <source>  Upozornění</source>
        <translation>  Warning</translation>
    </message>
    <message>
        <source>&amp;Ano</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Ne</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>&amp;Zrušit</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Připojit</source>
        <translation>A&amp;ppend</translation>
    </message>
</context>
<context>
    <name>VyberPortu</name>
    <message>
        <source>zapnuto</source>
        <translation>on</translation>
    </message>
    <message>
        <source>k dispozici</source>
        <translation>available</translation>
    </message>
    <message>
        <source>ne</source>
        <translation>no</translation>
    </message>
    <message>
        <source>nezjištěno</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>%1 ms (nízká)</source>
        <translation>%1 ms (low)</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>nízká</source>
        <translation>low</translation>
    </message>
    <message>
        <source>běžná</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>Vybrat port COM%1</source>
        <translation>Choose port COM%1</translation>
    </message>
    <message>
        <source>COM%1 nyní znamená %2. Vyberte zařízení, které má znamenat:</source>
        <translation>COM%1 now means %2. Choose the device it is to mean:</translation>
    </message>
    <message>
        <source>Zařízení</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Popis</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>RS-485</source>
        <translation>RS-485</translation>
    </message>
    <message>
        <source>Latence</source>
        <translation>Latency</translation>
    </message>
    <message>
        <source>Poznámka</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Obnovit</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Použít</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Nenalezeno žádné sériové zařízení.</source>
        <translation>No serial device found.</translation>
    </message>
    <message>
        <source>Vyberte zařízení ze seznamu.</source>
        <translation>Choose a device from the list.</translation>
    </message>
    <message>
        <source>Nastavení nelze uložit: %1</source>
        <translation>The settings cannot be saved: %1</translation>
    </message>
    <message>
        <source>používá %1</source>
        <translation>used by %1</translation>
    </message>
    <message>
        <source>volný</source>
        <translation>free</translation>
    </message>
    <message>
        <source>Používá</source>
        <translation>Used by</translation>
    </message>
</context>
<context>
    <name>VyhledatModuly</name>
    <message>
        <source>Vyhledat moduly</source>
        <translation>Find modules</translation>
    </message>
    <message>
        <source>Od adresy</source>
        <translation>From address</translation>
    </message>
    <message>
        <source>Do adresy</source>
        <translation>To address</translation>
    </message>
    <message>
        <source>Periferie</source>
        <translation>Peripheral</translation>
    </message>
    <message>
        <source>Každá adresa se přečte jednou s rozhraním a parametry linky úlohy (%1, %2 Bd, timeout %3 ms).</source>
        <translation>Each address is read once with the task&apos;s interface and line settings (%1, %2 Bd, timeout %3 ms).</translation>
    </message>
    <message>
        <source>Adresa</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>Výsledek</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Hledat</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Přidat jako kanály</source>
        <translation>Add as channels</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Adresa „od“ je větší než „do“.</source>
        <translation>The address “from” is greater than “to”.</translation>
    </message>
    <message>
        <source>Probíhá hledání ...</source>
        <translation>Searching ...</translation>
    </message>
    <message>
        <source>Hledání se ukončuje ...</source>
        <translation>Ending the search ...</translation>
    </message>
    <message>
        <source>odpověděl</source>
        <translation>answered</translation>
    </message>
    <message>
        <source>Rozhraní nelze otevřít: %1</source>
        <translation>The interface cannot be opened: %1</translation>
    </message>
    <message>
        <source>Hledání zrušeno po %1 adresách. </source>
        <translation>Search cancelled after %1 addresses. </translation>
    </message>
    <message>
        <source>Žádný modul neodpověděl.</source>
        <translation>No module answered.</translation>
    </message>
    <message>
        <source>Odpovědělo modulů: %1.</source>
        <translation>Modules that answered: %1.</translation>
    </message>
    <message>
        <source>Úloha</source>
        <translation>Task</translation>
    </message>
    <message>
        <source>již v úloze: %1</source>
        <translation>already in the task: %1</translation>
    </message>
    <message>
        <source>Již v úloze: %1.</source>
        <translation>Already in the task: %1.</translation>
    </message>
</context>
<context>
    <name>ZivyGraf</name>
    <message>
        <source>Průběh měření</source>
        <translation>Live chart</translation>
    </message>
    <message>
        <source> min</source>
        <translation> min</translation>
    </message>
    <message>
        <source>Sledovat</source>
        <translation>Follow</translation>
    </message>
    <message>
        <source>Vlastní osa každého kanálu</source>
        <translation>An axis for each channel</translation>
    </message>
    <message>
        <source>Kanály:</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>Posledních</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>Graf se plní během měření.</source>
        <translation>The chart fills while measuring.</translation>
    </message>
    <message>
        <source>Posun je pozastaven.</source>
        <translation>Scrolling is paused.</translation>
    </message>
</context>
</TS>
