// The browser check: VARMOTIS in xterm.js (with its canvas or WebGL renderer, or its default
// DOM one, which leaves each run of text to the browser's own BiDi) on a pty from
// node-pty, the pieces of VS Code's terminal, in Debian's Chromium without a display. Takes the
// program through the intro, the height prompt, the result and o, waiting on each screen, and
// writes a screenshot of each to OUTDIR/{intro,prompt,result,after}.png.
//   node check.mjs canvas|webgl|dom OUTDIR REPO    (its packages from package.json, installed
//                                                 in NODE_MODULES, default ./node_modules)
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [renderer, outDir, repo] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const modules = process.env.NODE_MODULES ?? path.join(here, 'node_modules');
const require = createRequire(path.join(modules, 'x.js'));
const puppeteer = require('puppeteer-core');
const pty = require('node-pty');

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
let status = 1;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 820, height: 520 });
  await page.goto('file://' + path.join(here, 'page.html'));
  await page.addStyleTag({ path: path.join(modules, '@xterm/xterm/css/xterm.css') });
  await page.addScriptTag({ path: path.join(modules, '@xterm/xterm/lib/xterm.js') });
  if (renderer !== 'dom') {
    await page.addScriptTag({
      path: path.join(modules, `@xterm/addon-${renderer}/lib/addon-${renderer}.js`),
    });
  }
  await page.evaluateHandle('document.fonts.ready');

  const program = pty.spawn(path.join(repo, 'build/varmotis'), [], {
    name: 'xterm-256color', cols: 80, rows: 25, cwd: repo,
    env: { ...process.env, TERM: 'xterm-256color', COLORTERM: 'truecolor', LANG: 'C.UTF-8' },
  });
  let exited = null;
  program.onExit(({ exitCode }) => { exited = exitCode; });
  await page.exposeFunction('toProgram', (data) => program.write(data));
  await page.evaluate((r) => start(r), renderer);
  // Output in order, each piece written before the next.
  let writing = Promise.resolve();
  let lastOutput = Date.now();
  program.onData((data) => {
    lastOutput = Date.now();
    writing = writing.then(() => page.evaluate((d) => new Promise((done) => term.write(d, done)), data));
  });

  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  // Until `check` holds of the screen's text and the output has been quiet for `quiet` ms.
  async function waitFor(what, check, quiet = 300, timeout = 15000) {
    const until = Date.now() + timeout;
    while (Date.now() < until) {
      await writing;
      const text = await page.evaluate(() => screenText());
      if (check(text) && Date.now() - lastOutput >= quiet) return;
      await sleep(50);
    }
    throw new Error(`no ${what} screen`);
  }
  // Once the renderer has drawn what was written: two animation frames.
  const drawn = () =>
    page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const shot = async (name) => {
    await drawn();
    await page.screenshot({ path: path.join(outDir, `${name}.png`) });
  };

  await waitFor('intro', (t) => t.includes('VARMOTIS') && t.includes('\u06F1\u06F3\u06F7\u06F8'));
  await shot('intro');
  program.write('k');
  // The banner has slid up: the height box's frame on row 11.
  await waitFor('height prompt', (t) => t.split('\n')[10].includes('\u2554'), 1000);
  program.write('1.80');
  await waitFor('typed height', (t) => t.includes('1.80'));
  await shot('prompt');
  program.write('\r');
  await waitFor('weight prompt', (t) => !t.includes('1.80') && t.split('\n')[10].includes('\u2554'), 1000);
  program.write('70\r');
  await waitFor('result', (t) => t.includes('71.28'), 1000);
  await shot('result');
  program.write('o');
  const until = Date.now() + 5000;
  while (exited === null && Date.now() < until) await sleep(50);
  // The normal screen back, blank: nothing of the program's is left.
  await waitFor('normal', (t) => t.trim() === '');
  await shot('after');
  status = exited ?? 2;
  console.log(`exit ${exited}, 4 screenshots`);
} catch (e) {
  console.log(String(e.message ?? e));
} finally {
  await browser.close();
}
process.exit(status);
