// The worker that reads a long report off the page's thread (see report_reader.ts).
import { report_reader, type FromReader, type ToReader } from "./report_reader";

const scope = self as unknown as { onmessage: ((event: MessageEvent<ToReader>) => void) | null; postMessage(message: FromReader): void };
const answer = report_reader((message) => scope.postMessage(message));
scope.onmessage = (event) => answer(event.data);
