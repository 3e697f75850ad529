// The browser check: VARMOTIS in xterm.js (with its canvas or WebGL renderer, or its default
// DOM one, which leaves each run of text to the browser's own BiDi) on a pty from node-pty,
// the pieces of VS Code's terminal, in Debian's Chromium without a display. Shows the terminal
// matrix's two calibration screens (calib.png: a checkerboard of every cell; glyphs.png:
// GLYPHS, the bytes of each letter alone), then follows the matrix's choreography
// (scripts/terminal-matrix/choreography) and writes OUTDIR/NN-STAGE.png at each shot, as the
// matrix does for the other terminals, with OUTDIR/size ("ROWS COLS").
//   node check.mjs canvas|webgl|dom OUTDIR TREE COLS ROWS GLYPHS    (TREE: where build/varmotis
//                                                                 and vegaf.com are)
//     (its packages from package.json, installed in NODE_MODULES, default ./node_modules)
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [renderer, outDir, repo, colsArg, rowsArg, glyphs] = process.argv.slice(2);
const cols = Number(colsArg ?? 80);
const rows = Number(rowsArg ?? 25);
const here = path.dirname(fileURLToPath(import.meta.url));
const modules = process.env.NODE_MODULES ?? path.join(here, 'node_modules');
const require = createRequire(path.join(modules, 'x.js'));
const puppeteer = require('puppeteer-core');
const pty = require('node-pty');

// The choreography: one step to a line, "verb argument", # comments.
const steps = fs.readFileSync(path.join(here, '../terminal-matrix/choreography'), 'utf8')
  .split('\n').map((line) => line.replace(/#.*/, '').trim()).filter(Boolean)
  .map((line) => { const at = line.indexOf(' '); return at < 0 ? [line, ''] : [line.slice(0, at), line.slice(at + 1)]; });
// X keysym names as the bytes a terminal sends for them.
const keys = { space: ' ', Return: '\r', Escape: '\x1b' };

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
let status = 1;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: cols * 11 + 20, height: rows * 22 + 20 });
  await page.goto('file://' + path.join(here, 'page.html'));
  await page.addStyleTag({ path: path.join(modules, '@xterm/xterm/css/xterm.css') });
  await page.addScriptTag({ path: path.join(modules, '@xterm/xterm/lib/xterm.js') });
  if (renderer !== 'dom') {
    await page.addScriptTag({
      path: path.join(modules, `@xterm/addon-${renderer}/lib/addon-${renderer}.js`),
    });
  }
  await page.evaluateHandle('document.fonts.ready');
  await page.evaluate((r, c, l) => start(r, c, l), renderer, cols, rows);
  fs.writeFileSync(path.join(outDir, 'size'), `${rows} ${cols}\n`);

  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const write = (data) => page.evaluate((d) => new Promise((done) => term.write(d, done)), data);
  // Once the renderer has drawn what was written: two animation frames.
  const drawn = () =>
    page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const shot = async (name) => {
    await drawn();
    await page.screenshot({ path: path.join(outDir, `${name}.png`) });
  };

  // The calibrations, as the matrix's terminals show them.
  let board = '\x1b[?25l';
  for (let y = 1; y <= rows; ++y) {
    board += `\x1b[${y};1H`;
    for (let x = 1; x <= cols; ++x) board += `\x1b[${(x + y) % 2 ? 42 : 41}m `;
  }
  await write(board + '\x1b[0m');
  await shot('calib');
  if (glyphs) {
    await write(fs.readFileSync(glyphs));
    await shot('glyphs');
  }
  await write('\x1b[0m\x1b[H\x1b[2J\x1b[?25h');

  const program = pty.spawn(path.join(repo, 'build/varmotis'), [], {
    name: 'xterm-256color', cols, rows, cwd: repo,
    env: { ...process.env, TERM: 'xterm-256color', COLORTERM: 'truecolor', LANG: 'C.UTF-8' },
  });
  let exited = null;
  program.onExit(({ exitCode }) => { exited = exitCode; });
  await page.exposeFunction('toProgram', (data) => program.write(data));
  // Output in order, each piece written before the next.
  let writing = Promise.resolve();
  program.onData((data) => {
    writing = writing.then(() => write(data));
  });

  // As the matrix waits: until the screen differs from the last one waited for (unless
  // `changed` is false) and has then stayed the same for a second.
  let last = await page.evaluate(() => screenText());
  async function settle(changed = true, timeout = 15000) {
    const until = Date.now() + timeout;
    let seen = null;
    let lastChange = Date.now();
    while (Date.now() < until) {
      await writing;
      const text = await page.evaluate(() => screenText());
      if (text !== seen) { seen = text; lastChange = Date.now(); }
      if ((!changed || text !== last) && Date.now() - lastChange >= 1000) { last = text; return; }
      await sleep(50);
    }
    throw new Error('the screen did not settle');
  }

  let number = 0;
  for (const [verb, arg] of steps) {
    if (verb === 'wait') {
      if (arg === 'exit') {
        const until = Date.now() + 5000;
        while (exited === null && Date.now() < until) await sleep(50);
        // What the shell prints after the program, in the matrix's terminals.
        await writing;
        await write('after o:\t1\t2\t3\r\n');
      }
      await settle(arg !== 'typed');
    } else if (verb === 'key') {
      program.write(keys[arg] ?? arg);
    } else if (verb === 'type') {
      for (const ch of arg) { program.write(ch); await sleep(120); }
    } else if (verb === 'shot') {
      await shot(`${String(number).padStart(2, '0')}-${arg}`);
      number += 1;
    }
  }
  status = exited ?? 2;
  console.log(`exit ${exited}, ${cols}x${rows}, TERM=xterm-256color COLORTERM=truecolor`);
} catch (e) {
  console.log(String(e.message ?? e));
} finally {
  await browser.close();
}
process.exit(status);
