#pragma once

// Registers every screen of this library with the shell (PavoScreenRegistry, src/app): the
// tab screens, the login screen and the screens the page router opens. The program calls
// registerScreens() once, before the launch.
//
// Each group registers its own screens in its own file, src/screens/<group>/<Group>Screens.cpp,
// by the class name the shell asks for:
//
//   void registerAccountScreens()
//   {
//       PavoScreenRegistry::registerScreen(QStringLiteral("LoginViewController"),
//                                          [] { return std::make_shared<LoginViewController>(); });
//   }
//
// A screen that lives for the process (the dial, recharge and More tabs) returns its one
// instance from the factory.
void registerScreens();

void registerCallingScreens();    // dial pad, call log, call starter and call screen, contacts
void registerAccountScreens();    // login, registration, password, phone binding, personal centre
void registerRechargeScreens();   // recharge list, pay types, balance, tariffs, dial assistant
void registerPromotionScreens();  // ads, sign-in, invitations, share service, messages
void registerMoreScreens();       // More tab, settings, help, about, feedback
