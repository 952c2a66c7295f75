-- Step 16, report_lookups: three reports read their few rows from indexes of their own instead of
-- a whole table. A person's earnings index carries the group and the amount, so what a person has
-- earned, in all and per group (the balances, the statement's groups, the dues report), is summed
-- from the index alone; it replaces the index on the person alone, which its first column still
-- serves. The discounted charges and the voided payments, a few among tens of thousands, have
-- partial indexes of their own; only a discounted charge or a void writes to them.
DROP INDEX instructor_earning_instructor;
CREATE INDEX instructor_earning_instructor ON instructor_earning(instructor_id, group_id, amount_dh);
CREATE INDEX charge_discounted ON charge(journal_entry_id) WHERE discount_dh > 0;
CREATE INDEX payment_voided ON payment(void_entry_id) WHERE status = 'void';
