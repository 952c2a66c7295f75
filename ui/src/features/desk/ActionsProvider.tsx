// The holder of the front-desk actions and of the dialogs that carry them out: the take-payment
// dialog, the new-student dialog and the receipt dialog, reachable from every screen of the shell.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useNavigate } from "@tanstack/react-router";
import { ActionsContext, type FrontDeskActions, type NewStudentOptions } from "../../lib/actions";
import { NewStudentDialog } from "./NewStudentDialog";
import { ReceiptDialog } from "./ReceiptDialog";
import { TakePaymentDialog } from "./TakePaymentDialog";

export function ActionsProvider({ children }: { children: ReactNode }) {
  const navigate = useNavigate();
  const navigate_ref = useRef(navigate);
  useEffect(() => {
    navigate_ref.current = navigate;
  }, [navigate]);
  const [payment, set_payment] = useState<{ studentId?: string } | null>(null);
  const [new_student, set_new_student] = useState<NewStudentOptions | null>(null);
  const [receipt, set_receipt] = useState<string | null>(null);

  // Made once: the methods keep their identity from one drawing to the next.
  const [actions] = useState<FrontDeskActions>(() => ({
    takePayment: (studentId) => set_payment({ studentId }),
    newStudent: (options) => set_new_student(options ?? {}),
    enroll: (studentId) => void navigate_ref.current({ to: "/enroll", search: studentId ? { student: studentId } : {} }),
    openReceipt: (receiptId) => set_receipt(receiptId),
  }));

  return (
    <ActionsContext.Provider value={actions}>
      {children}
      <TakePaymentDialog
        open={payment !== null}
        initialStudentId={payment?.studentId}
        onClose={() => set_payment(null)}
        onDone={(done) => {
          set_payment(null);
          set_receipt(done.id);
        }}
      />
      <NewStudentDialog
        open={new_student !== null}
        onClose={() => set_new_student(null)}
        onCreated={(student) => {
          const then_enroll = new_student?.thenEnroll === true;
          set_new_student(null);
          if (then_enroll) actions.enroll(student.id);
          else void navigate_ref.current({ to: "/students/$studentId", params: { studentId: student.id } });
        }}
      />
      <ReceiptDialog receiptId={receipt} onClose={() => set_receipt(null)} />
    </ActionsContext.Provider>
  );
}
