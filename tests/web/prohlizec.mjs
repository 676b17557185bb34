// The web page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core (which downloads no browser). qxlog runs a task on the
// module simulator with --web 0 beside an archive of a day; the test checks
// that the page loads without a console error, that the live grid follows
// the simulator's values, that the trend and the archive charts draw, that
// a zoom asks the server for the new range, and that an English browser
// gets the English page. Screenshots go to --snimky.
//
//   node prohlizec.mjs --qxlog PATH --qxsim PATH --archiv PATH --snimky DIR
// Exit status 77 (a skip) when chromium is not installed.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const koren = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(koren, 'web/package.json'));
const puppeteer = require('puppeteer-core');

const volby = {};
for (let i = 2; i < process.argv.length; i += 2) volby[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find(p => fs.existsSync(p));
if (!chromium) {
  console.log('chromium is not installed (scripts/setup installs it): skipped');
  process.exit(77);
}

const slozka = fs.mkdtempSync(path.join(os.tmpdir(), 'qx_web_prohlizec_'));
const procesy = [];
let prohlizec = null;
async function uklid() {
  if (prohlizec) await prohlizec.close().catch(() => {});
  for (const p of procesy.reverse()) if (p.exitCode === null) p.kill('SIGTERM');
  await new Promise(r => setTimeout(r, 300));
  for (const p of procesy) if (p.exitCode === null) p.kill('SIGKILL');
  fs.rmSync(slozka, { recursive: true, force: true });
}
function selhani(text) {
  throw new Error(text);
}
function cekejNa(podminka, popis, ms = 20000) {
  return new Promise((hotovo, chyba) => {
    const konec = Date.now() + ms;
    const krok = async () => {
      try {
        const v = await podminka();
        if (v) return hotovo(v);
      } catch (e) { /* not there yet */ }
      if (Date.now() > konec) return chyba(new Error('waited in vain for ' + popis));
      setTimeout(krok, 50);
    };
    krok();
  });
}

try {
  // The simulator on a pseudo-terminal: a temperature and a counter that
  // move, and a module that never answers (a failing row).
  const tty = path.join(slozka, 'tty');
  const sim = spawn(volby.qxsim, ['--link', tty,
    'module=1,format=float32,source=sine,value=182.5,amp=12,period=20,decimals=2',
    'module=2,format=uint32,source=counter,value=1000,step=1',
    'module=4,format=float32,source=sine,value=2.45,amp=0.3,period=9,decimals=3'], { stdio: ['ignore', 'ignore', 'inherit'] });
  procesy.push(sim);
  await cekejNa(() => fs.existsSync(tty), 'the simulator\'s terminal', 10000);
  fs.writeFileSync(path.join(slozka, 'QX_datalogger.ini'), `[Sériové porty]\r\nCOM1=${tty}\r\n`);
  const kanal = (k, nazev, adresa, format, desetiny) =>
    `[Ch${k}]\nNázev=${nazev}\nAdresa=${adresa}\nFormát=${format}\nDesetinná místa=${desetiny}\n\n`;
  fs.writeFileSync(path.join(slozka, 'Kotelna.qx'),
    '[Připojení]\nRozhraní=COMx\nČíslo portu COMx=1\nRS-485 rychlost=115200\nRS-485 timeout=50\nRS-485 opakování=0\n\n' +
    '[Konfigurace]\nPerioda měření=1\nPočet kanálů=4\nJméno souboru=kotelna.csv\nVolby=15\nTyp archivu=0\nAdresář archivu=\n\n' +
    kanal(0, 'Teplota pece', 1, 'float32', 2) + kanal(1, 'Počet kusů', 2, 'uint32', 0) +
    kanal(2, 'Hořák (bez odezvy)', 3, 'float32', 1) + kanal(3, 'Tlak [bar]', 4, 'float32', 3));
  // A day of a plant's samples, as the archive viewer would open it.
  const a = spawn(volby.archiv, [path.join(slozka, 'den.csv'), '86400'], { stdio: 'inherit' });
  await new Promise(r => a.on('exit', r));

  const qxlog = spawn(volby.qxlog, ['run', path.join(slozka, 'Kotelna.qx'), '--yes', '--web', '0'],
    { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, LANG: 'C.UTF-8' } });
  procesy.push(qxlog);
  let chyby = '';
  qxlog.stderr.on('data', d => { chyby += d; });
  const url = await cekejNa(() => (chyby.match(/web: (http:\/\/127\.0\.0\.1:\d+\/)/) || [])[1], 'the web: line of qxlog', 20000);
  console.log('page at', url);

  prohlizec = await puppeteer.launch({
    executablePath: chromium, headless: true,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-gpu', '--lang=cs-CZ'],
  });
  const chybyKonzole = [];
  const otevri = async (jazyk) => {
    const page = await prohlizec.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    await page.setExtraHTTPHeaders({ 'Accept-Language': jazyk });
    page.on('console', m => { if (m.type() === 'error') chybyKonzole.push(m.text()); });
    page.on('pageerror', e => chybyKonzole.push(String(e)));
    await page.goto(url, { waitUntil: 'load' });
    return page;
  };
  const page = await otevri('cs-CZ,cs;q=0.9');
  const zadosti = [];
  page.on('request', r => { if (r.url().includes('/api/archive?')) zadosti.push(r.url()); });

  // The live grid follows the simulator.
  const hodnota = () => page.$eval('#zive tbody tr:first-child td:nth-child(4)', e => e.textContent);
  await cekejNa(async () => /\d/.test(await hodnota()), 'a value in the live grid');
  const prvni = await hodnota();
  await cekejNa(async () => (await hodnota()) !== prvni, 'the live grid to change');
  await cekejNa(() => page.$eval('#zive tbody tr:nth-child(3)', e => e.classList.contains('chyba')), 'the failing row marked');
  if ((await page.$eval('h2', e => e.textContent)) !== 'Živé hodnoty') selhani('no Czech page');

  // A canvas with something drawn on it.
  const kresleno = sel => page.$eval(sel + ' canvas', c => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] !== 0) n++;
    return n > 500;
  });
  // The trend of two channels.
  await page.click('#zive tbody tr:nth-child(4) input');
  await cekejNa(() => page.$$eval('#trend .u-legend .u-series', s => s.length === 3), 'two lines in the trend');
  await cekejNa(() => kresleno('#trend'), 'the trend drawn');

  // The archive of a day: drawn, then zoomed by a drag, which asks the
  // server for the range.
  await page.select('#sada', 'den.csv');
  await cekejNa(() => page.$eval('#archiv-info', e => e.textContent.startsWith('86400')), 'the day\'s archive read');
  await cekejNa(() => kresleno('#archiv'), 'the archive drawn');
  const pred = zadosti.length;
  const plocha = await page.$('#archiv .u-over');
  const r = await plocha.boundingBox();
  await page.mouse.move(r.x + r.width * 0.40, r.y + r.height / 2);
  await page.mouse.down();
  await page.mouse.move(r.x + r.width * 0.45, r.y + r.height / 2, { steps: 5 });
  await page.mouse.up();
  await cekejNa(() => zadosti.length > pred, 'a request for the zoomed range');
  const zoom = new URL(zadosti[zadosti.length - 1]);
  if (!zoom.searchParams.get('from') || !zoom.searchParams.get('to')) selhani('the zoom asked for no range: ' + zoom);
  const [od, po] = [Number(zoom.searchParams.get('from')), Number(zoom.searchParams.get('to'))];
  if (!(po - od > 0 && po - od < 86400 * 0.1)) selhani(`the zoomed range ${od}..${po} is not a twentieth of the day`);
  await cekejNa(() => kresleno('#archiv'), 'the zoomed archive drawn');
  await page.evaluate(() => new Promise(r => setTimeout(r, 1500)));
  fs.mkdirSync(volby.snimky, { recursive: true });
  await page.screenshot({ path: path.join(volby.snimky, 'web.png'), fullPage: true });
  console.log('screenshot', path.join(volby.snimky, 'web.png'));

  // An English browser.
  const en = await otevri('en-US,en;q=0.9');
  await cekejNa(() => en.$eval('html', e => e.lang === 'en'), 'the English page');
  if ((await en.$eval('h2', e => e.textContent)) !== 'Live values') selhani('no English texts');
  await cekejNa(async () => /\d/.test(await en.$eval('#zive tbody tr:first-child td:nth-child(4)', e => e.textContent)),
    'live values on the English page');
  await en.select('#sada', 'den.csv');
  await cekejNa(() => en.$eval('#archiv-info', e => e.textContent.startsWith('86400')), 'the archive on the English page');
  await en.evaluate(() => new Promise(r => setTimeout(r, 1500)));
  await en.screenshot({ path: path.join(volby.snimky, 'web-en.png'), fullPage: true });

  if (chybyKonzole.length) selhani('console errors:\n' + chybyKonzole.join('\n'));
  console.log('the web page works in chromium');
  await uklid();
  process.exit(0);
} catch (e) {
  console.error('FAILED:', e.message);
  await uklid();
  process.exit(1);
}
