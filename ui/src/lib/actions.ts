// The four front-desk actions every screen of the work area starts in the same way (take a
// payment, register a student, enrol, open a receipt). The shell's actions provider supplies them
// with its dialogs; screens and shared widgets reach them through `useActions`.
import { createContext, useContext } from "react";

export interface NewStudentOptions {
  /** After saving, go straight to the enrolment screen with the new student chosen. */
  thenEnroll?: boolean;
}

export interface FrontDeskActions {
  /** Opens the take-payment dialog, on that student or asking who pays. */
  takePayment: (studentId?: string) => void;
  newStudent: (options?: NewStudentOptions) => void;
  /** Goes to the enrolment screen, with that student chosen when given. */
  enroll: (studentId?: string) => void;
  openReceipt: (receiptId: string) => void;
}

export const ActionsContext = createContext<FrontDeskActions | null>(null);

export function useActions(): FrontDeskActions {
  const actions = useContext(ActionsContext);
  if (!actions) throw new Error("ActionsProvider missing");
  return actions;
}
