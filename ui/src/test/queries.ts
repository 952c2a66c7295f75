// Finding and filling the page's controls the way a user names them: by the button's text and the
// field's label.
import { screen } from "@testing-library/react";
import type { UserEvent } from "@testing-library/user-event";

export const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });

export const input = (label: string) => screen.getByLabelText<HTMLInputElement>(label);

/** Empties the labelled field and types the text (nothing for an empty text). */
export async function retype(user: UserEvent, label: string, text: string) {
  await user.clear(input(label));
  if (text) await user.type(input(label), text);
}
