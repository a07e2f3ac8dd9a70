#pragma once

// The view toolkit in one include. Screens are written in the handset framework's terms:
//
//  - Views (ViewBase.h): View and every control mix AbstractView into a Qt widget: a frame in
//    points relative to the superview, tag / viewWithTag, background colour or pattern,
//    alpha (group opacity), transform, corner radius and border, autoresizing, user
//    interaction; addSubview and friends; removeFromSuperview leaves the view to the caller,
//    dispose() deletes it.
//  - Controls: Label, Button (per-state looks, addTarget), ImageView with Image::named
//    (resources/images, "@2x"), TextField (+ TextFieldDelegate), TextView, ScrollView,
//    TableView (+ TableViewDataSource / TableViewDelegate, TableViewCell), PageControl,
//    ActivityIndicator, DatePicker, Switch, SearchBar, Toolbar, WebView, ProgressHUD,
//    AlertView and ActionSheet, EditMenu and Pasteboard; gestures in Gesture.h.
//  - Screens: ViewController (layout "resources/layouts/<Class>.json", appearance calls,
//    modal presentation), NavigationController, TabBarController, Window (overlay levels,
//    a second key window; Esc / Alt+Left / the mouse's back button go back).
//  - Animator: block or begin/commit animations and key frames on the Scheduler.
//  - LayoutLoader: layout files into views, outlets and actions (LayoutOwner, LayoutBindings).
//  - Font, TextMetrics: the packaged CJK font by the handset's names, text measurement.
//
// Everything runs on the main thread. Screens and controllers are shared with
// std::shared_ptr; views belong to their superview.

#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/EditMenu.h"
#include "ui/Font.h"
#include "ui/Gesture.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutLoader.h"
#include "ui/NavigationController.h"
#include "ui/PageControl.h"
#include "ui/ProgressHUD.h"
#include "ui/ScrollView.h"
#include "ui/SearchBar.h"
#include "ui/Switch.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextMetrics.h"
#include "ui/TextView.h"
#include "ui/ViewController.h"
#include "ui/WebView.h"
#include "ui/Window.h"
