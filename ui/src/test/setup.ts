// Runs before every unit-test file: each test starts from an empty document and without a bridge,
// and waits for the page as long as a loaded machine may need.
import { afterEach } from "vitest";
import { cleanup, configure } from "@testing-library/react";
import { remove_fake_bridge } from "./fake_bridge";

configure({ asyncUtilTimeout: 15_000 });

afterEach(() => {
  cleanup();
  remove_fake_bridge();
});
