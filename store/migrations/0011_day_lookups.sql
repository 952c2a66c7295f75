-- The dashboard counts the day's receipts from the day's entries; this reaches a receipt from its
-- entry without reading every payment.
CREATE INDEX payment_entry ON payment(journal_entry_id);
