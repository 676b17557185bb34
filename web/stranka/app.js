// The page of qxlog run --web: reads only, draws with uPlot, thins nothing
// itself (the server answers at most two points per pixel column).
'use strict';

const TEXTY = {
  cs: {
    live: 'Živé hodnoty', trend: 'Trend', ch: 'Kanál', name: 'Název', value: 'Hodnota', code: 'Kód',
    trendTitle: 'Trend posledních minut', trendHint: 'Kanály do trendu vyberte v tabulce živých hodnot.',
    archive: 'Archiv', set: 'Soubor', channel: 'Kanál', zoomOut: 'Oddálit', whole: 'Celý rozsah',
    csv: 'Stáhnout CSV', archiveHint: 'Tažením myší v grafu přiblížíte, šipkami posunete.',
    stats: 'Statistika linky', reads: 'Čtení', failures: 'Chyby', rate: 'Chybovost %', mean: 'Odezva ms',
    lastFailure: 'Poslední chyba', lastFailures: 'Poslední chybná čtení',
    connected: 'připojeno', disconnected: 'odpojeno, zkouším znovu…', rows: 'řádků', noArchive: 'Žádný archiv',
    cycle: 'Cyklus', cycleMean: 'průměr', cycleMax: 'nejdelší', cycles: 'cyklů', noFailures: 'Žádné chyby',
    time: 'Čas',
  },
  en: {
    live: 'Live values', trend: 'Trend', ch: 'Channel', name: 'Name', value: 'Value', code: 'Code',
    trendTitle: 'Trend of the last minutes', trendHint: 'Pick the channels for the trend in the live values table.',
    archive: 'Archive', set: 'File', channel: 'Channel', zoomOut: 'Zoom out', whole: 'Whole range',
    csv: 'Download CSV', archiveHint: 'Drag in the chart to zoom in, use the arrows to pan.',
    stats: 'Line statistics', reads: 'Reads', failures: 'Failures', rate: 'Failure rate %', mean: 'Response ms',
    lastFailure: 'Last failure', lastFailures: 'Last failed reads',
    connected: 'connected', disconnected: 'disconnected, trying again…', rows: 'rows', noArchive: 'No archive',
    cycle: 'Cycle', cycleMean: 'mean', cycleMax: 'longest', cycles: 'cycles', noFailures: 'No failures',
    time: 'Time',
  },
};
const JAZYK = document.documentElement.lang === 'en' ? 'en' : 'cs';
const T = TEXTY[JAZYK];
const BARVY = ['#1f77b4', '#d62728', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2', '#17becf'];

function el(tag, text, trida) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (trida) e.className = trida;
  return e;
}

// The archive's and the trend's times are the logger's wall clock, kept as
// if it were UTC: shown as they are, whatever the browser's zone.
const tzUtc = ts => uPlot.tzDate(new Date(ts * 1e3), 'Etc/UTC');

// Axis and legend texts of those times in the page's language, 24-hour.
const dvoj = n => String(n).padStart(2, '0');
function denText(v) {
  const d = new Date(v * 1e3);
  return JAZYK === 'en'
    ? `${d.getUTCFullYear()}-${dvoj(d.getUTCMonth() + 1)}-${dvoj(d.getUTCDate())}`
    : `${d.getUTCDate()}. ${d.getUTCMonth() + 1}. ${d.getUTCFullYear()}`;
}
function casText(v, krok) {
  const d = new Date(v * 1e3);
  const cas = `${dvoj(d.getUTCHours())}:${dvoj(d.getUTCMinutes())}`;
  return krok < 60 ? `${cas}:${dvoj(d.getUTCSeconds())}` : cas;
}
// Room for a whole "hh:mm:ss" between ticks, so labels never run together.
const osaCasu = {
  space: 90,
  values: (u, znacky, osa, misto, krok) => znacky.map(v => (v == null ? '' : krok >= 86400 ? denText(v) : casText(v, krok))),
};
const legendaCasu = { label: T.time, value: (u, v) => (v == null ? '--' : `${denText(v)} ${casText(v, 0)}`) };

function velikostGrafu(prvek) {
  return { width: Math.max(300, prvek.clientWidth - 10), height: 300 };
}

// --- live values ------------------------------------------------------------

const vybrane = new Set([0]);
let radky = [];

function vykresliZive(zprava) {
  const v = zprava.values;
  document.getElementById('uloha').textContent = 'qxlog – ' + v.task;
  const tbody = document.querySelector('#zive tbody');
  if (radky.length !== v.channels.length) {
    tbody.textContent = '';
    radky = v.channels.map(c => {
      const tr = el('tr');
      const box = el('input');
      box.type = 'checkbox';
      box.checked = vybrane.has(c.ch);
      box.addEventListener('change', () => {
        if (box.checked) vybrane.add(c.ch); else vybrane.delete(c.ch);
        nactiTrend();
      });
      const td0 = el('td');
      td0.appendChild(box);
      const bunky = [el('td', String(c.ch), 'cislo'), el('td'), el('td', '', 'cislo'), el('td')];
      tr.append(td0, ...bunky);
      tbody.appendChild(tr);
      return { tr, bunky };
    });
  }
  v.channels.forEach((c, i) => {
    const r = radky[i];
    r.bunky[1].textContent = c.name;
    r.bunky[2].textContent = c.value === null ? '—' : String(c.value);
    const detail = zprava.details[i] || '';
    r.bunky[3].textContent = c.code === 0 ? '0' : (detail || String(c.code));
    r.tr.classList.toggle('chyba', c.code !== 0 && c.code !== 255);
  });
}

function sledujZive() {
  const stav = document.getElementById('spojeni');
  const zdroj = new EventSource('/api/live');
  zdroj.addEventListener('values', e => {
    stav.textContent = T.connected;
    stav.classList.remove('odpojeno');
    vykresliZive(JSON.parse(e.data));
  });
  zdroj.onerror = () => {
    stav.textContent = T.disconnected;
    stav.classList.add('odpojeno');
  };
}

// --- trend --------------------------------------------------------------------

let trendGraf = null;
let trendKanaly = '';

async function nactiTrend() {
  const prvek = document.getElementById('trend');
  const kanaly = [...vybrane].sort((a, b) => a - b);
  const { width } = velikostGrafu(prvek);
  const odpoved = await fetch(`/api/trend?ch=${kanaly.join(',')}&px=${width}`);
  if (!odpoved.ok) return;
  const d = await odpoved.json();
  // One x axis for every line: the union of their points, gaps elsewhere.
  const osa = [...new Set(d.series.flatMap(s => s.x))].sort((a, b) => a - b);
  const index = new Map(osa.map((x, i) => [x, i]));
  const data = [osa];
  for (const s of d.series) {
    const y = new Array(osa.length).fill(undefined);
    s.x.forEach((x, i) => { y[index.get(x)] = s.y[i]; });
    data.push(y);
  }
  const klic = kanaly.join(',');
  if (!trendGraf || trendKanaly !== klic) {
    if (trendGraf) trendGraf.destroy();
    trendKanaly = klic;
    const jmena = radky.length ? kanaly.map(k => radky[k] ? radky[k].bunky[1].textContent : String(k)) : kanaly.map(String);
    trendGraf = new uPlot({
      ...velikostGrafu(prvek), tzDate: tzUtc, axes: [osaCasu, {}],
      series: [legendaCasu, ...kanaly.map((k, i) => ({ label: `${k} ${jmena[i] || ''}`, stroke: BARVY[i % BARVY.length], spanGaps: false }))],
    }, data, prvek);
  } else {
    trendGraf.setData(data);
  }
}

// --- archive ------------------------------------------------------------------

let archivGraf = null;
let rozsah = null; // {from, to, first, last, axis}
let zadostArchivu = 0;
window.qxArchivZadosti = 0; // how many ranges were asked for: the browser test follows it

function urlArchivu(cesta, od, po) {
  const sada = document.getElementById('sada').value;
  const kanal = document.getElementById('kanal').value || '0';
  let u = `${cesta}?name=${encodeURIComponent(sada)}&ch=${kanal}`;
  if (od !== undefined) u += `&from=${od}&to=${po}`;
  return u;
}

async function nactiArchiv(od, po, znovu) {
  const prvek = document.getElementById('archiv');
  const sada = document.getElementById('sada').value;
  if (!sada) return;
  const { width } = velikostGrafu(prvek);
  const cislo = ++zadostArchivu;
  window.qxArchivZadosti++;
  const odpoved = await fetch(urlArchivu('/api/archive', od, po) + `&px=${width}`);
  if (cislo !== zadostArchivu) return;
  // Another archive is being read: asked again a moment later.
  if (odpoved.status === 503) {
    setTimeout(() => { if (cislo === zadostArchivu) nactiArchiv(od, po, znovu); }, 1000);
    return;
  }
  if (!odpoved.ok) return;
  const d = await odpoved.json();
  const kanalSel = document.getElementById('kanal');
  if (kanalSel.options.length !== d.channels.length) {
    const vybrany = kanalSel.value;
    kanalSel.textContent = '';
    d.channels.forEach((n, i) => kanalSel.appendChild(new Option(`${i} ${n}`, String(i))));
    if (vybrany && Number(vybrany) < d.channels.length) kanalSel.value = vybrany;
  }
  rozsah = { from: d.from, to: d.to, first: d.first, last: d.last, axis: d.axis };
  document.getElementById('archiv-info').textContent = `${d.rows} ${T.rows}`;
  document.getElementById('csv').href = urlArchivu('/api/csv', d.from, d.to);
  const data = [d.points.x, d.points.y];
  if (!archivGraf || znovu) {
    if (archivGraf) archivGraf.destroy();
    archivGraf = new uPlot({
      ...velikostGrafu(prvek), tzDate: tzUtc,
      scales: { x: { time: d.axis === 'time', auto: false, range: () => [rozsah.from, rozsah.to] } },
      axes: d.axis === 'time' ? [osaCasu, {}] : undefined,
      series: [d.axis === 'time' ? legendaCasu : {}, { label: kanalSel.selectedOptions[0] ? kanalSel.selectedOptions[0].text : '', stroke: BARVY[0], spanGaps: false }],
      cursor: { drag: { x: true, y: false } },
      hooks: {
        setSelect: [u => {
          if (u.select.width < 2) return;
          const a = u.posToVal(u.select.left, 'x');
          const b = u.posToVal(u.select.left + u.select.width, 'x');
          u.setSelect({ left: 0, width: 0, top: 0, height: 0 }, false);
          nactiArchiv(a, b);
        }],
      },
    }, data, prvek);
  } else {
    archivGraf.setData(data, false);
    archivGraf.setScale('x', { min: rozsah.from, max: rozsah.to });
  }
}

function posun(podil) {
  if (!rozsah) return;
  const s = rozsah.to - rozsah.from;
  nactiArchiv(rozsah.from + s * podil, rozsah.to + s * podil);
}

async function nactiSady() {
  const odpoved = await fetch('/api/archives');
  if (!odpoved.ok) return;
  const sady = await odpoved.json();
  const sel = document.getElementById('sada');
  sel.textContent = '';
  if (!sady.length) sel.appendChild(new Option(T.noArchive, ''));
  sady.forEach(s => sel.appendChild(new Option(s.name, s.name)));
  document.getElementById('kanal').textContent = '';
  await nactiArchiv(undefined, undefined, true);
}

// --- statistics ----------------------------------------------------------------

async function nactiStatistiku() {
  const odpoved = await fetch('/api/stats');
  if (!odpoved.ok) return;
  const s = await odpoved.json();
  document.getElementById('cyklus').textContent =
    `${T.cycle}: ${(s.cycle_last_us / 1000).toFixed(1)} ms, ${T.cycleMean} ${(s.cycle_mean_us / 1000).toFixed(1)} ms, ` +
    `${T.cycleMax} ${(s.cycle_max_us / 1000).toFixed(1)} ms, ${s.cycles} ${T.cycles}; ${s.interface}`;
  const tbody = document.querySelector('#statistika tbody');
  tbody.textContent = '';
  for (const c of s.channels) {
    const tr = el('tr');
    if (c.failing) tr.className = 'chyba';
    tr.append(el('td', String(c.ch), 'cislo'), el('td', c.name), el('td', String(c.reads), 'cislo'),
      el('td', String(c.failures), 'cislo'), el('td', c.failure_rate.toFixed(2), 'cislo'),
      el('td', (c.mean_us / 1000).toFixed(2), 'cislo'), el('td', c.by_code || c.last_failure));
    tbody.appendChild(tr);
  }
  const ol = document.getElementById('chyby');
  ol.textContent = '';
  if (!s.last_failures.length) ol.appendChild(el('li', T.noFailures));
  for (const f of s.last_failures.slice(0, 20))
    ol.appendChild(el('li', `${f.date} ${f.time}  ${T.ch} ${f.ch}: ${f.text}`));
}

// --- start ----------------------------------------------------------------------

document.querySelectorAll('[data-t]').forEach(e => { e.textContent = T[e.dataset.t]; });
document.getElementById('sada').addEventListener('change', () => {
  document.getElementById('kanal').textContent = '';
  nactiArchiv(undefined, undefined, true);
});
document.getElementById('kanal').addEventListener('change', () => nactiArchiv(rozsah && rozsah.from, rozsah && rozsah.to, true));
document.getElementById('vlevo').addEventListener('click', () => posun(-0.5));
document.getElementById('vpravo').addEventListener('click', () => posun(0.5));
document.getElementById('oddalit').addEventListener('click', () => {
  if (!rozsah) return;
  const s = rozsah.to - rozsah.from;
  nactiArchiv(rozsah.from - s / 2, rozsah.to + s / 2);
});
document.getElementById('cely').addEventListener('click', () => nactiArchiv());
sledujZive();
nactiTrend();
nactiSady();
nactiStatistiku();
setInterval(nactiTrend, 1000);
setInterval(nactiStatistiku, 2000);
