// The LAN client of secondary devices (phones on the shop's Wi-Fi). The principal's LAN server
// marks the page it serves; that mark is how an instance knows it runs on a secondary device.

export function estAppareilSecondaire() {
  return Boolean(document.querySelector('meta[name="tavrin-wifi-host"]'));
}
