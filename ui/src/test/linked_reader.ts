// A stand-in for the report reader's worker in unit tests (the simulated page has no workers).
import { report_reader, type FromReader, type ReaderPort, type ToReader } from "../features/reports/report_reader";

/**
 * A stand-in worker running the reader in this thread: each message crosses as a copy in a task of
 * its own, as between threads. Records what the page sent and whether a part was asked for while
 * another was still on its way.
 */
export class LinkedReader implements ReaderPort {
  onmessage: ((event: MessageEvent<FromReader>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  sent: ToReader[] = [];
  terminated = false;
  overlapped = false;
  private waiting = 0;
  private readonly reader = report_reader((message) => {
    const copy = structuredClone(message);
    setTimeout(() => {
      this.waiting -= 1;
      this.onmessage?.({ data: copy } as MessageEvent<FromReader>);
    });
  });

  postMessage(message: ToReader): void {
    if (this.waiting > 0) this.overlapped = true;
    this.waiting += 1;
    this.sent.push(message);
    this.reader(message);
  }

  terminate(): void {
    this.terminated = true;
  }
}

/** A worker whose script cannot be loaded: it reports an error event, whatever it is sent. */
export class BrokenReader extends LinkedReader {
  override postMessage(message: ToReader): void {
    this.sent.push(message);
    setTimeout(() => this.onerror?.(new Event("error", { cancelable: true })));
  }
}
