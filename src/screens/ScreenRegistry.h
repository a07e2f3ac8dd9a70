#pragma once

// Registers every screen of this library with the shell's screen catalogue (ScreenCatalogue,
// src/app/shell): the tab screens, the login screen, the screens the page router opens and
// the links between groups. The program calls registerScreens() once, before the launch.
//
// Each group adds its entries in its own file, src/screens/<group>/<Group>Screens.cpp:
//
//   void registerAccountScreens()
//   {
//       ScreenCatalogue::add({
//           {.className = QStringLiteral("LoginViewController"),
//            .factory = [] { return std::make_shared<LoginViewController>(); }},
//       });
//   }
//
// A screen that lives for the process (the dial, recharge and More tabs) returns its one
// instance from the factory. README.md, "Adding a screen", has the whole way.
void registerScreens();

void registerCallingScreens();    // dial pad, call log, call starter and call screen, contacts
void registerAccountScreens();    // login, registration, password, phone binding, personal centre
void registerRechargeScreens();   // recharge list, pay types, balance, tariffs, dial assistant
void registerPromotionScreens();  // ads, sign-in, invitations, share service, messages
void registerMoreScreens();       // More tab, settings, help, about, feedback
