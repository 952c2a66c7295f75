// The served page in a real browser: it loads under its exact content policy, with its fonts,
// without a single policy violation, and reaches the commands through the injected bridge.
import { beforeAll, describe, expect, it } from "vitest";
import { openPage, withZuvo, type OpenedPage } from "./support/zuvo";

const FONTS = [
  "/assets/cairo-arabic-wght-normal-CJWMIGCx.woff2",
  "/assets/cairo-latin-ext-wght-normal-at8nfxId.woff2",
  "/assets/cairo-latin-wght-normal-PfPtmrPZ.woff2",
];

async function sha256Base64(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return btoa(String.fromCharCode(...new Uint8Array(digest)));
}

describe("the served page", () => {
  const zuvo = withZuvo();
  let opened: OpenedPage;

  beforeAll(async () => {
    opened = await openPage(zuvo.browser, zuvo.server);
  });

  it("answers / with the HTML shell under the exact content policy", async () => {
    const response = opened.response!;
    expect(response.status()).toBe(200);
    expect(response.headers()["content-type"]).toMatch(/^text\/html/);
    const html = await response.text();
    const inline = html.match(/<script>([\s\S]*?)<\/script>/);
    expect(inline, "the bridge script is in the page").not.toBeNull();
    expect(html.indexOf("<script>")).toBeLessThan(html.indexOf('<script type="module"'));
    expect(response.headers()["content-security-policy"]).toBe(
      "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; " +
        `connect-src 'self' ipc: http://127.0.0.1:${zuvo.server.port}; ` +
        `script-src 'self' 'sha256-${await sha256Base64(inline![1])}'`,
    );
  });

  it("loads the three font files", async () => {
    // Only the Arabic subset is needed for the page's text; ask for every face the style sheet declares.
    await opened.page.evaluate(async () => {
      await Promise.all([...document.fonts].map((face) => face.load()));
    });
    const fonts = new Map(
      opened.responses
        .filter((response) => FONTS.includes(new URL(response.url()).pathname))
        .map((response) => [new URL(response.url()).pathname, { status: response.status(), type: response.headers()["content-type"] }]),
    );
    for (const path of FONTS) {
      expect(fonts.get(path), path).toEqual({ status: 200, type: expect.stringMatching(/^font\//) as unknown });
    }
  });

  it("meets no content-policy violation, console error or page error", () => {
    expect(opened.problems).toEqual([]);
  });

  it("reaches the commands through the bridge, which refuses an unknown name", async () => {
    const { page } = await openPage(zuvo.browser, zuvo.server);
    const rejection = await page.evaluate(() =>
      (window as unknown as { __ZUVO_BRIDGE__: { invoke(cmd: string, args: object): Promise<unknown> } }).__ZUVO_BRIDGE__
        .invoke("app_inf", {})
        .then(
          () => "resolved",
          (reason: unknown) => reason,
        ),
    );
    expect(rejection).toBe("Command app_inf not found");
  });
});
