'use strict';
// The thread that holds the connection to the simulated desktop. The main
// thread hands it one request at a time through a message port and sleeps on a
// shared flag; this thread writes the request line, reads the answer line,
// posts it back and wakes the main thread. So a script's calls to an
// application are synchronous, as Apple events are, and cost one round trip.
const net = require('node:net');
const { workerData } = require('node:worker_threads');

const { socketPath, port, flag } = workerData;
const signal = new Int32Array(flag);
let buffer = '';
let socket = null;
let failed = null;

function wake(message) {
  port.postMessage(message);
  Atomics.store(signal, 0, 1);
  Atomics.notify(signal, 0);
}

function connect() {
  socket = net.createConnection(socketPath);
  socket.setEncoding('utf8');
  socket.on('data', (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      wake({ line });
    }
  });
  socket.on('error', (error) => {
    failed = error.message;
    wake({ failure: failed });
  });
  socket.on('close', () => {
    failed = failed || 'the simulated desktop closed the connection';
  });
}

port.on('message', (line) => {
  if (failed) {
    wake({ failure: failed });
    return;
  }
  if (!socket) connect();
  socket.write(line + '\n');
});
