// Drives the official PocketBase JavaScript SDK against our emulator and prints what it saw as
// one JSON line. Usage: node pocketbase_sdk_check.mjs <base url> <email> <password>
import PocketBase, { ClientResponseError } from 'pocketbase';

const [url, email, password, otherId] = process.argv.slice(2);
const pb = new PocketBase(url);
pb.autoCancellation(false);
const out = {};

const auth = await pb.collection('users').authWithPassword(email, password);
out.userId = auth.record.id;
out.signedIn = pb.authStore.isValid;

const row = (recordId, owner = auth.record.id) => ({
  entity_type: 'todo',
  record_id: recordId,
  revision: 1,
  updated_at: '2025-03-07 09:05:03.042Z',
  payload: { id: recordId },
  ...(owner === null ? {} : { owner }),
});
const refusal = async (call) => {
  try {
    await call();
    return 'accepted';
  } catch (e) {
    const data = e.response?.data ?? {};
    const field = Object.keys(data)[0];
    return { status: e.status, message: e.response?.message, field, code: field ? data[field].code : undefined };
  }
};

// The owner rule: another user's, an unknown or a missing owner is refused, never rewritten.
out.ownerRefusals = [];
for (const owner of [otherId, 'unknown', null]) {
  out.ownerRefusals.push(await refusal(() => pb.collection('sync_records').create(row('owned', owner))));
}
// Size limits: a text over 5,000 characters, JSON over 1 MB.
out.longText = await refusal(() => pb.collection('sync_records').create({ ...row('long'), operation_id: 'x'.repeat(5001) }));
out.bigJson = await refusal(() => pb.collection('sync_records').create({ ...row('big'), payload: { note: 'x'.repeat(1 << 20) } }));
out.textAtLimit = (await pb.collection('sync_records').create({ ...row('at limit'), operation_id: 'x'.repeat(5000) })).operation_id.length;

const created = await pb.collection('sync_records').create(row("it's 1"));
await pb.collection('sync_records').create(row('plain'));
out.createdOwner = created.owner;
out.serverDate = created.server_updated_at;

const list = await pb.collection('sync_records').getList(1, 50, {
  filter: pb.filter('owner = {:owner} && record_id = {:rid} && updated_at >= {:since}', {
    owner: auth.record.id,
    rid: "it's 1",
    since: new Date('2025-03-07T09:05:03.042Z'),
  }),
  sort: '-server_updated_at,id',
});
out.listed = list.items.map((i) => i.record_id);
out.totalItems = list.totalItems;

const updated = await pb.collection('sync_records').update(created.id, { revision: 2, deleted_at: '2025-03-08 00:00:00.000Z' });
out.updatedRevision = updated.revision;
out.updatedDeletedAt = updated.deleted_at;

try {
  await pb.collection('sync_records').create(row("it's 1"));
  out.duplicate = 'accepted';
} catch (e) {
  out.duplicate = {
    isClientResponseError: e instanceof ClientResponseError,
    status: e.status,
    code: e.response?.data?.record_id?.code,
  };
}

try {
  await pb.collection('users').authWithPassword(email, 'wrong password');
} catch (e) {
  out.badLogin = { status: e.status, message: e.response?.message };
}

await pb.collection('users').authRefresh();
out.refreshed = pb.authStore.isValid;

pb.authStore.clear();
const otp = await pb.collection('users').requestOTP(email);
const code = await pb.send('/api/test/last-otp', { query: { email } });
await pb.collection('users').authWithOTP(otp.otpId, code.code);
out.otpSignedIn = pb.authStore.isValid && pb.authStore.record?.id === auth.record.id;

// One-time codes: five attempts, then 429; a code expires after three minutes.
pb.authStore.clear();
const limited = await pb.collection('users').requestOTP(email);
out.otpAttempts = [];
for (let i = 0; i < 6; i++) {
  out.otpAttempts.push(await refusal(() => pb.collection('users').authWithOTP(limited.otpId, 'wrong')));
}
const late = await pb.collection('users').requestOTP(email);
const lateCode = await pb.send('/api/test/last-otp', { query: { email } });
await pb.send('/api/test/advance', { method: 'POST', query: { seconds: 181 } });
out.expiredOtp = await refusal(() => pb.collection('users').authWithOTP(late.otpId, lateCode.code));

console.log(JSON.stringify(out));
