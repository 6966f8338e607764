// A static server for the page's folder on 127.0.0.1: `node serve.mjs FOLDER [PORT]` (PORT 0 picks a
// free one). Prints "serving http://127.0.0.1:PORT/" once it listens. Any static host serves the
// folder as well; this one only needs Node.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';

const folder = resolve(process.argv[2] || '.');
const port = Number(process.argv[3] ?? 8000);
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm', '.vsc': 'text/plain' };

const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
  const file = join(folder, normalize(path.endsWith('/') ? path + 'index.html' : path));
  if (!file.startsWith(folder)) {
    response.writeHead(403).end();
    return;
  }
  try {
    const body = await readFile(file);
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    response.end(body);
  } catch {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
  }
});
server.listen(port, '127.0.0.1', () => console.log(`serving http://127.0.0.1:${server.address().port}/`));
