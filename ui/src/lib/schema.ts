// The schema library as the page uses it. The page's content policy forbids string evaluation, so
// zod must never compile validators with `new Function`: every schema module imports `z` from here.
import { z } from "zod";

z.config({ jitless: true });

export { z };

/** A whole number (dirhams, counts, numbers of the native side), never a fraction. */
export const whole = z.number().int();
